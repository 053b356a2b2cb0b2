// No stone falls by chance while these tests run: the tests place their own.
Math.random = function () { return 0.99; };

check("得点 score が増えていません（update() の中で score++ していますか）", async function () {
  stones.length = 0;
  gameOver = false;
  var before = score;
  await frames(5);
  return score > before;
});
check("gameOver のあいだも得点が増え続けています（return; で update() を終えていますか）", async function () {
  stones.length = 0;
  gameOver = false;
  var start = score;
  await frames(3);
  var playing = score > start;
  gameOver = true;
  var stopped = score;
  await frames(3);
  var still = score === stopped;
  gameOver = false;
  return playing && still;
});
check("gameOver のあいだも石が動いています", async function () {
  var stone = { x: 50, y: 50, radius: 12, speed: 3 };
  stones.length = 0;
  stones.push(stone);
  gameOver = true;
  await frames(3);
  var y = stone.y;
  await frames(3);
  var still = stone.y === y;
  gameOver = false;
  return still;
});
