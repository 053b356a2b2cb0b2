check("小見出し <h2> がありません", function () {
  return $$("h2").some(function (h) { return h.textContent.trim() !== ""; });
});
check("h2 の閉じタグ </h2> がありません", function () { return closed("h2"); });
check("小見出しは「はじめてウェブページを作りました。」の段落より下に書きます", function () {
  return $("h1 ~ p ~ h2") !== null;
});
check("小見出しの下に段落 <p> がありません", function () {
  return $$("h2 ~ p").some(function (p) { return p.textContent.trim() !== ""; });
});
