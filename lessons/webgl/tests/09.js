async function colors() {
  var record = await recording();
  return lastDrawing(record).attributes.color || null;
}

check("色のデータ（3 つの頂点 × 赤・緑・青で 9 つの数）をバッファーに送っていません", async function () {
  return (await recording()).calls.some(function (call) {
    return call.name === "bindBuffer" && call.args[1] && call.args[1].data.length === 9;
  });
});
check("描くときに color 属性が色のバッファーから読まれていません（設定は gl.drawArrays の行より前に書きます）", async function () {
  return (await colors()) !== null;
});
check("色を 1 つの頂点につき 3 つの数で読んでいません（vertexAttribPointer(color, 3, …)）", async function () {
  var values = await colors();
  return values !== null && values.every(function (c) { return c.length === 3; });
});
