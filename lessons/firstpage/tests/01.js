check("1 行目に <!DOCTYPE html> がありません", function () {
  return document.doctype !== null && document.doctype.name.toLowerCase() === "html";
});
check("<head> の中に <meta charset=\"utf-8\"> がありません", function () {
  var meta = $("head meta[charset]");
  return meta !== null && /^utf-?8$/i.test(meta.getAttribute("charset").trim());
});
check("<title> にページの題名がありません", function () {
  return $("head title") !== null && document.title.trim() !== "";
});
check("<body> と </body> がありません", function () {
  return /<body[\s>]/i.test(source()) && /<\/body\s*>/i.test(source());
});
