function framesWith(list) {
  return list.map(function (item) { return item.frame; }).filter(function (frame, i, all) {
    return frame > 0 && all.indexOf(frame) === i;
  }).length;
}

check("描き直しがくり返されていません（render の最後で requestAnimationFrame(render) を呼んでいますか）", async function () {
  return framesWith((await recording()).draws) >= 3;
});
check("描き直すたびに gl.clear で前の絵を消していません", async function () {
  return framesWith((await recording()).clears) >= 3;
});
check("時間（秒）を uniform の angle に送っていません（getUniformLocation(program, \"angle\") と uniform1f）", async function () {
  var calls = (await recording()).calls;
  var asked = calls.some(function (call) { return call.name === "getUniformLocation" && call.args[1] === "angle"; });
  var sent = calls.filter(function (call) { return call.name === "uniform1f" && call.frame > 0; })
    .map(function (call) { return call.args[1]; });
  return asked && sent.length >= 3 && sent[1] > sent[0] && sent[2] > sent[1];
});
