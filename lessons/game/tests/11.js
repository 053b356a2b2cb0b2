// No stone falls by chance while these tests run: the tests place their own.
Math.random = function () { return 0.99; };

async function drawn(own) {
  stones.length = 0;
  Array.prototype.push.apply(stones, own);
  await frames(3);
}
function painted(x, y) {
  var p = pixel("#game", x, y);
  return p[3] > 200 && p[0] + p[1] + p[2] > 150;
}

check("石が描かれていません（draw() の中で石を丸として描いていますか）", async function () {
  await drawn([{ x: 200, y: 100, radius: 12, speed: 0 }]);
  return painted(200, 100);
});
check("すべての石を、それぞれの x・y と半径 radius で描いていません（for 文の中で stones[i] を使っていますか）", async function () {
  await drawn([{ x: 100, y: 150, radius: 30, speed: 0 }, { x: 300, y: 120, radius: 12, speed: 0 }]);
  return painted(125, 150) && !painted(134, 150) && painted(300, 120);
});
