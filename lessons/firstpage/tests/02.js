check("見出し <h1> がありません", function () {
  return $$("body h1").some(function (h) { return h.textContent.trim() !== ""; });
});
check("h1 の閉じタグ </h1> がありません", function () { return closed("h1"); });
check("見出しの下に段落 <p> がありません", function () {
  return $$("h1 ~ p").some(function (p) { return p.textContent.trim() !== ""; });
});
