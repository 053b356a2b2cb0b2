function isOrange(p) { return p[3] > 200 && p[0] > 200 && p[1] > 120 && p[2] < 160; }

check("画面の上のほう (200, 50) にオレンジ色の丸が描かれていません", function () {
  return isOrange(pixel("#game", 200, 50));
});
check("丸の大きさが半径 12 ではありません（または丸くありません）", function () {
  return isOrange(pixel("#game", 210, 50)) && isOrange(pixel("#game", 200, 40)) &&
         !isOrange(pixel("#game", 214, 50)) && !isOrange(pixel("#game", 210, 60));
});
