// Calls update() once with only `name` held, the player starting at x = `from`.
function moved(name, from) {
  for (var held in keys) {
    keys[held] = false;
  }
  keys[name] = true;
  player.x = from;
  update();
  keys[name] = false;
  var x = player.x;
  player.x = 180;
  return x;
}

check("右矢印キー（ArrowRight）が押されていても update() で右へ動きません", function () {
  return moved("ArrowRight", 100) > 100;
});
check("左矢印キー（ArrowLeft）が押されていても update() で左へ動きません", function () {
  return moved("ArrowLeft", 100) < 100;
});
check("プレイヤーが左端から画面の外へ出てしまいます", function () {
  return moved("ArrowLeft", 2) >= 0;
});
check("プレイヤーが右端から画面の外へ出てしまいます", function () {
  return moved("ArrowRight", 400 - player.width - 2) + player.width <= 400;
});
