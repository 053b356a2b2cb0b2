// No stone falls by chance while these tests run: the tests place their own.
Math.random = function () { return 0.99; };

async function space() {
  stones.length = 0;
  var init = { key: " ", code: "Space", keyCode: 32, bubbles: true };
  document.body.dispatchEvent(new KeyboardEvent("keydown", init));
  document.body.dispatchEvent(new KeyboardEvent("keyup", init));
  await frames(2);
}

check("ゲームオーバーのあとスペースキーを押しても新しいゲームが始まりません", async function () {
  gameOver = true;
  score = 500;
  await space();
  return gameOver === false && score < 500;
});
check("ゲームの途中でスペースキーを押すと、やり直しになってしまいます（&& gameOver を忘れていませんか）", async function () {
  gameOver = true;
  await space();
  var restarted = gameOver === false;
  score = 500;
  await space();
  return restarted && score >= 500;
});
