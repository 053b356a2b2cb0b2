check("箇条書き <ul> がありません", function () { return $("ul") !== null; });
check("ul の閉じタグ </ul> がありません", function () { return closed("ul"); });
check("<ul> の中に項目 <li> が 3 つありません", function () {
  return $$("ul > li").filter(function (li) { return li.textContent.trim() !== ""; }).length >= 3;
});
