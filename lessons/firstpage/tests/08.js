check("段落 p の文字の大きさが 18px になっていません", function () {
  var paragraphs = $$("p").filter(function (p) { return p.textContent.trim() !== ""; });
  return paragraphs.length > 0 && paragraphs.every(function (p) {
    return getComputedStyle(p).fontSize === "18px";
  });
});
