function press(name, type) {
  document.body.dispatchEvent(new KeyboardEvent(type, { key: name, code: name, bubbles: true }));
}

check("キーを押しても keys に記録されません（keydown）", function () {
  press("ArrowLeft", "keydown");
  return keys["ArrowLeft"] === true;
});
check("キーを離しても keys が false に戻りません（keyup）", function () {
  press("ArrowRight", "keydown");
  press("ArrowRight", "keyup");
  return keys["ArrowRight"] === false;
});
