// Holds a key for a few frames, as the learner would.
async function hold(name) {
  var init = { key: name, code: name, bubbles: true };
  document.body.dispatchEvent(new KeyboardEvent("keydown", init));
  await frames(10);
  document.body.dispatchEvent(new KeyboardEvent("keyup", init));
}

check("右矢印キーを押してもプレイヤーが動きません（loop の中で update() を呼んでいますか）", async function () {
  player.x = 100;
  await hold("ArrowRight");
  return player.x > 100;
});
check("左矢印キーを押してもプレイヤーが動きません", async function () {
  player.x = 100;
  await hold("ArrowLeft");
  return player.x < 100;
});
