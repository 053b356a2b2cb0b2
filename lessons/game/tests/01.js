// A transparent colour counts as white: nothing was painted.
function brightness(color) {
  var rgb = /^rgb\(/.test(color || "") ? color.match(/\d+/g) : [255, 255, 255];
  return (Number(rgb[0]) + Number(rgb[1]) + Number(rgb[2])) / 3;
}

check("キャンバス <canvas id=\"game\"> がありません", function () { return $("canvas#game") !== null; });
check("キャンバスの大きさが横 400・縦 300 ではありません", function () {
  return $("#game") !== null && $("#game").width === 400 && $("#game").height === 300;
});
check("ページの背景（body の background）が暗い色になっていません", function () {
  return brightness(style("body", "background-color")) < 80;
});
check("キャンバスの背景（canvas の background）が黒になっていません", function () {
  return brightness(style("canvas", "background-color")) < 20;
});
