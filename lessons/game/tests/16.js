// No stone falls by chance while these tests run: the tests place their own.
Math.random = function () { return 0.99; };

// The texts drawn during a few frames with gameOver set to `over`.
async function textsWhile(over) {
  stones.length = 0;
  gameOver = over;
  return (await textsDrawn(3)).join("\n");
}

check("gameOver のときに「GAME OVER」が表示されません", async function () {
  var shown = /GAME\s*OVER|ゲーム\s*オーバー/i.test(await textsWhile(true));
  gameOver = false;
  return shown && !/GAME\s*OVER|ゲーム\s*オーバー/i.test(await textsWhile(false));
});
check("「GAME OVER」が画面の真ん中に出ていません", async function () {
  await textsWhile(true);
  var middle = pixelsIn(100, 115, 300, 155, isWhite);
  gameOver = false;
  return middle > 50;
});
check("もう一度遊ぶ方法（スペースキー）が表示されていません", async function () {
  var shown = /スペース|space/i.test(await textsWhile(true));
  gameOver = false;
  return shown;
});
