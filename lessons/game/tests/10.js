check("石が下へ落ちていません（stones[i].y に speed を足していますか）", async function () {
  var stone = { x: 200, y: 50, radius: 12, speed: 3 };
  stones.push(stone);
  await frames(5);
  return stone.y > 50;
});
check("画面の下に出た石が stones から片付けられていません", async function () {
  var stone = { x: 200, y: 400, radius: 12, speed: 3 };
  stones.push(stone);
  await frames(3);
  return stones.indexOf(stone) < 0;
});
check("石が増えていません（update() の中で addStone() を呼んでいますか）", async function () {
  var random = Math.random;
  Math.random = function () { return 0.01; };
  var before = stones.length;
  try {
    await frames(3);
  } finally {
    Math.random = random;
  }
  return stones.length > before;
});
