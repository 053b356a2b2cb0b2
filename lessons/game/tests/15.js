// No stone falls by chance while these tests run: the tests place their own.
Math.random = function () { return 0.99; };

function whiteIn(x0, y0, x1, y1) {
  var data = $("#game").getContext("2d").getImageData(x0, y0, x1 - x0, y1 - y0).data;
  for (var i = 0; i < data.length; i += 4) {
    if (data[i + 3] > 150 && data[i] > 200 && data[i + 1] > 200 && data[i + 2] > 200) {
      return true;
    }
  }
  return false;
}

check("左上に白い文字が表示されていません", async function () {
  await frames(2);
  return whiteIn(0, 0, 160, 40);
});
check("表示された文字に score の値が入っていません", async function () {
  var texts = [];
  var fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (t) {
    texts.push(String(t));
    return fillText.apply(this, arguments);
  };
  gameOver = true;
  score = 4321;
  await frames(3);
  CanvasRenderingContext2D.prototype.fillText = fillText;
  gameOver = false;
  score = 0;
  return texts.some(function (t) { return t.indexOf("4321") >= 0; });
});
