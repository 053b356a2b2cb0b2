// No stone falls by chance while these tests run: the tests place their own.
Math.random = function () { return 0.99; };

check("左上に白い文字が表示されていません", async function () {
  await frames(2);
  return pixelsIn(0, 0, 160, 40, isWhite) > 0;
});
check("表示された文字に score の値が入っていません", async function () {
  gameOver = true;
  score = 4321;
  var texts = await textsDrawn(3);
  gameOver = false;
  score = 0;
  return texts.some(function (t) { return t.indexOf("4321") >= 0; });
});
