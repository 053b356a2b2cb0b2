check("WebGL のコンテキストを受け取っていません（canvas.getContext(\"webgl\")）", async function () {
  return (await recording()).contexts > 0;
});
check("canvas を gl.clear(gl.COLOR_BUFFER_BIT) で塗っていません", async function () {
  return (await recording()).clears.some(function (clear) { return (clear.bits & 0x4000) !== 0; });
});
check("背景の色を gl.clearColor で決めていません（4 つの数は 0.0〜1.0 で書きます）", async function () {
  return (await recording()).clears.some(function (clear) {
    return clear.color[3] > 0 && clear.color.every(function (v) { return v >= 0 && v <= 1; });
  });
});
