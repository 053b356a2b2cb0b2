check("石を入れる空の配列 stones がありません", function () {
  return Array.isArray(stones) && stones.length === 0;
});
check("得点 score（はじめは 0）と gameOver（はじめは false）がありません", function () {
  return score === 0 && gameOver === false;
});
check("addStone() を呼んでも stones に石が 1 つ増えません", function () {
  addStone();
  var added = stones.length === 1;
  stones.length = 0;
  return added;
});
check("addStone() の石の x・y・radius・speed が正しくありません（画面の上、横はキャンバスの中）", function () {
  for (var n = 0; n < 20; n++) {
    addStone();
  }
  var fine = stones.every(function (s) {
    return s.radius > 0 && s.x >= s.radius && s.x <= 400 - s.radius && s.y <= 0 && s.speed > 0;
  });
  stones.length = 0;
  return fine;
});
