check("頂点の座標をバッファーに送っていません（createBuffer・bindBuffer・bufferData）", async function () {
  return (await recording()).calls.some(function (call) {
    return call.name === "bindBuffer" && call.args[1] && call.args[1].data.length > 0;
  });
});
check("バッファーに送った数が、3 つの頂点の x, y（6 つの数）ではありません", async function () {
  return (await recording()).calls.some(function (call) {
    return call.name === "bindBuffer" && call.args[1] && call.args[1].data.length === 6;
  });
});
