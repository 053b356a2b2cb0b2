check("class=\"box\" の付いた段落 <p> がありません", function () { return $("p.box") !== null; });
check("小見出しのすぐ下の段落に class=\"box\" が付いていません", function () {
  var next = $("h2") && $("h2").nextElementSibling;
  return next !== null && next.matches("p.box");
});
check("箱の枠線が出ていません。class の名前 box のつづりを確かめましょう", function () {
  return $$("p[class]").some(function (p) { return getComputedStyle(p).borderTopStyle === "solid"; });
});
