function isPlayerBlue(p) { return p[3] > 200 && p[2] > 150 && p[0] < 150; }

check("キャンバスの下のほうに水色の四角が描かれていません", function () {
  return isPlayerBlue(pixel("#game", 200, 270));
});
check("四角の位置と大きさが x 180・y 260・幅 40・高さ 20 ではありません", function () {
  return isPlayerBlue(pixel("#game", 181, 261)) && isPlayerBlue(pixel("#game", 218, 278)) &&
         !isPlayerBlue(pixel("#game", 177, 270)) && !isPlayerBlue(pixel("#game", 222, 270)) &&
         !isPlayerBlue(pixel("#game", 200, 257)) && !isPlayerBlue(pixel("#game", 200, 282));
});
