check("左下の緑のデバッグ表示が消えていません", async function () {
  await frames(2);
  return pixelsIn(0, 265, 150, 300, isGreen) === 0;
});
check("「x = …」の文字がまだ描かれています", async function () {
  var texts = await textsDrawn(3);
  return !texts.some(function (t) { return /^x\s*=/.test(t); });
});
