// No stone falls by chance while these tests run: the tests place their own.
Math.random = function () { return 0.99; };

// Puts one still stone at (dx, dy) from the player's corner and lets the game run a little.
async function stoneAt(dx, dy) {
  stones.length = 0;
  gameOver = false;
  stones.push({ x: player.x + dx, y: player.y + dy, radius: 12, speed: 0 });
  await frames(3);
  var over = gameOver;
  stones.length = 0;
  gameOver = false;
  return over;
}

check("石がプレイヤーにぶつかっても gameOver が true になりません", async function () {
  return (await stoneAt(20, 10)) === true;
});
check("ぶつかっていないのに gameOver が true になります（if (hits(…)) の中で true にしていますか）", async function () {
  return (await stoneAt(20, -100)) === false && (await stoneAt(20, 10)) === true;
});
