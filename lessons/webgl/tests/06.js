// The corners of the first triangle drawn, as the vertex shader's position receives them.
async function corners() {
  var draw = (await recording()).draws.filter(function (d) { return d.mode === 4 && d.count >= 3; })[0];
  return draw && draw.attributes.position ? draw.attributes.position : null;
}

check("三角形を描いていません（gl.drawArrays(gl.TRIANGLES, 0, 3)）", async function () {
  return (await recording()).draws.some(function (d) { return d.mode === 4 && d.count >= 3; });
});
check("position 属性がバッファーから読まれていません（getAttribLocation・enableVertexAttribArray・vertexAttribPointer）", async function () {
  var points = await corners();
  return points !== null && points.every(function (p) { return p.length === 2; });
});
check("三角形がつぶれているか、画面（-1〜1 の範囲）の外にあります", async function () {
  var p = await corners();
  if (p === null) {
    return false;
  }
  var inside = p.every(function (q) { return Math.abs(q[0]) <= 1 && Math.abs(q[1]) <= 1; });
  var area = Math.abs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[2][0] - p[0][0]) * (p[1][1] - p[0][1])) / 2;
  return inside && area > 0.05;
});
