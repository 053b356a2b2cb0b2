// No stone falls by chance while these tests run: the tests place their own.
Math.random = function () { return 0.99; };

// The texts drawn during a few frames with gameOver set to `over`.
async function textsWhile(over) {
  var texts = [];
  var fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (t) {
    texts.push(String(t));
    return fillText.apply(this, arguments);
  };
  stones.length = 0;
  gameOver = over;
  try {
    await frames(3);
  } finally {
    CanvasRenderingContext2D.prototype.fillText = fillText;
  }
  return texts.join("\n");
}
function whiteCount(x0, y0, x1, y1) {
  var data = $("#game").getContext("2d").getImageData(x0, y0, x1 - x0, y1 - y0).data;
  var count = 0;
  for (var i = 0; i < data.length; i += 4) {
    count += data[i + 3] > 150 && data[i] > 200 && data[i + 1] > 200 && data[i + 2] > 200 ? 1 : 0;
  }
  return count;
}

check("gameOver のときに「GAME OVER」が表示されません", async function () {
  var shown = /GAME\s*OVER|ゲーム\s*オーバー/i.test(await textsWhile(true));
  gameOver = false;
  return shown && !/GAME\s*OVER|ゲーム\s*オーバー/i.test(await textsWhile(false));
});
check("「GAME OVER」が画面の真ん中に出ていません", async function () {
  await textsWhile(true);
  var middle = whiteCount(100, 115, 300, 155);
  gameOver = false;
  return middle > 50;
});
check("もう一度遊ぶ方法（スペースキー）が表示されていません", async function () {
  var shown = /スペース|space/i.test(await textsWhile(true));
  gameOver = false;
  return shown;
});
