// The lesson's glrecorder.js runs the program again on a WebGL context that notes every call.
var recording = new Promise(function (resolve, reject) {
  var script = Object.assign(document.createElement("script"), { src: "glrecorder.js" });
  script.onload = function () { resolve(replayWebGL(source(), 3)); };
  script.onerror = function () { reject(new Error("glrecorder.js がレッスンのフォルダーにありません")); };
  document.head.appendChild(script);
});

check("頂点の座標をバッファーに送っていません（createBuffer・bindBuffer・bufferData）", async function () {
  return (await recording).calls.some(function (call) {
    return call.name === "bindBuffer" && call.args[1] && call.args[1].data.length > 0;
  });
});
check("バッファーに送った数が、3 つの頂点の x, y（6 つの数）ではありません", async function () {
  return (await recording).calls.some(function (call) {
    return call.name === "bindBuffer" && call.args[1] && call.args[1].data.length === 6;
  });
});
