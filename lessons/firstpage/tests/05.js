check("リンク <a> がありません", function () { return $("a") !== null; });
check("リンクに行き先 href=\"…\" がありません", function () {
  return $$("a").some(function (a) { return (a.getAttribute("href") || "").trim() !== ""; });
});
check("リンクにクリックできる文字がありません（<a …> と </a> の間）", function () {
  return $$("a[href]").some(function (a) { return a.textContent.trim() !== ""; });
});
