check("左下に緑の文字が表示されていません", async function () {
  await frames(2);
  return pixelsIn(0, 265, 150, 300, isGreen) > 0;
});
check("表示された文字に player.x の値が入っていません", async function () {
  player.x = 123;
  var texts = await textsDrawn(3);
  player.x = 180;
  return texts.some(function (t) { return t.indexOf("123") >= 0; });
});
