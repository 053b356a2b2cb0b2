check("<head> の中に <style> がありません", function () { return $("head style") !== null; });
check("style の閉じタグ </style> がありません", function () {
  return /<\/style\s*>/i.test(source()) && $("h1") !== null;
});
check("見出し h1 の文字の色が変わっていません", function () {
  var color = style("h1", "color");
  return color !== null && color !== "rgb(0, 0, 0)";
});
