check("左下の緑のデバッグ表示が消えていません", async function () {
  await frames(2);
  var data = $("#game").getContext("2d").getImageData(0, 265, 150, 35).data;
  for (var i = 0; i < data.length; i += 4) {
    if (data[i + 3] > 100 && data[i + 1] > 150 && data[i] < 100 && data[i + 2] < 100) {
      return false;
    }
  }
  return true;
});
check("「x = …」の文字がまだ描かれています", async function () {
  var texts = [];
  var fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (t) {
    texts.push(String(t));
    return fillText.apply(this, arguments);
  };
  await frames(3);
  CanvasRenderingContext2D.prototype.fillText = fillText;
  return !texts.some(function (t) { return /^x\s*=/.test(t); });
});
