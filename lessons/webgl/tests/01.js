check("キャンバス <canvas id=\"screen\"> がありません", function () { return $("canvas#screen") !== null; });
check("キャンバスの大きさが横 400・縦 400 ではありません", function () {
  return $("#screen") !== null && $("#screen").width === 400 && $("#screen").height === 400;
});
check("<title> にページの題名がありません", function () { return document.title.trim() !== ""; });
