// Each challenge passes once the learner has changed the finished program that way.
// Compared as 32-bit numbers, the precision the GPU gets them in.
function same(a, b) {
  var f = function (list) { return JSON.stringify(list.map(function (v) { return Math.fround(v); })); };
  return f(a) === f(b);
}

check("背景の色（gl.clearColor の数）を変えてみましょう", async function () {
  var clears = (await recording()).clears;
  return clears.length > 0 && !same(clears[0].color, [0.1, 0.1, 0.2, 1.0]);
});
check("頂点の色（colors の数）を変えてみましょう", async function () {
  var draws = (await recording()).draws;
  var colors = draws.length > 0 ? draws[0].attributes.color : null;
  return colors !== undefined && colors !== null && !same([].concat.apply([], colors), [1, 0, 0, 0, 1, 0, 0, 0, 1]);
});
check("回る速さ（time / 1000 の 1000）を変えてみましょう", async function () {
  var draws = (await recording()).draws.filter(function (draw) { return draw.frame > 0; });
  return draws.length >= 2 && Math.abs(draws[1].uniforms.angle - draws[0].uniforms.angle - 1) > 0.01;
});
