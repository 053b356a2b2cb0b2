check("関数 restart() がありません", function () { return typeof restart === "function"; });
check("restart() で石が空になりません", function () {
  stones.push({ x: 50, y: 50, radius: 12, speed: 0 });
  restart();
  return stones.length === 0;
});
check("restart() で得点が 0 に戻りません", function () {
  score = 99;
  restart();
  return score === 0;
});
check("restart() で gameOver が false に戻りません", function () {
  gameOver = true;
  restart();
  return gameOver === false;
});
check("restart() でプレイヤーが真ん中（x = 180）に戻りません", function () {
  player.x = 0;
  restart();
  return Math.abs(player.x + player.width / 2 - 200) <= 1;
});
