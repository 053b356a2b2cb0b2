function isPlayerBlue(p) { return p[3] > 200 && p[2] > 150 && p[0] < 150; }

check("絵がくり返し描き直されていません（requestAnimationFrame で loop を呼んでいますか）", async function () {
  var ctx = $("#game").getContext("2d");
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, 400, 300);
  await frames(5);
  return pixel("#game", 5, 5)[0] < 128 && isPlayerBlue(pixel("#game", 200, 270));
});
check("プレイヤーを player.x と player.y の位置に描いていません", async function () {
  player.x = 20;
  await frames(5);
  var moved = isPlayerBlue(pixel("#game", 30, 270)) && !isPlayerBlue(pixel("#game", 200, 270));
  player.x = 180;
  return moved;
});
