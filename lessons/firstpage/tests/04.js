function closed(tag) {
  var count = function (re) { return (source().match(re) || []).length; };
  var opened = count(new RegExp("<" + tag + "[\\s>]", "gi"));
  return opened > 0 && opened === count(new RegExp("</" + tag + "\\s*>", "gi"));
}

check("箇条書き <ul> がありません", function () { return $("ul") !== null; });
check("ul の閉じタグ </ul> がありません", function () { return closed("ul"); });
check("<ul> の中に項目 <li> が 3 つありません", function () {
  return $$("ul > li").filter(function (li) { return li.textContent.trim() !== ""; }).length >= 3;
});
