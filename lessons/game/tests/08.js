function greenIn(x0, y0, x1, y1) {
  var data = $("#game").getContext("2d").getImageData(x0, y0, x1 - x0, y1 - y0).data;
  for (var i = 0; i < data.length; i += 4) {
    if (data[i + 3] > 100 && data[i + 1] > 150 && data[i] < 100 && data[i + 2] < 100) {
      return true;
    }
  }
  return false;
}

check("左下に緑の文字が表示されていません", async function () {
  await frames(2);
  return greenIn(0, 265, 150, 300);
});
check("表示された文字に player.x の値が入っていません", async function () {
  var texts = [];
  var fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (t) {
    texts.push(String(t));
    return fillText.apply(this, arguments);
  };
  player.x = 123;
  await frames(3);
  CanvasRenderingContext2D.prototype.fillText = fillText;
  player.x = 180;
  return texts.some(function (t) { return t.indexOf("123") >= 0; });
});
