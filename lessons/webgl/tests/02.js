// The lesson's glrecorder.js runs the program again on a WebGL context that notes every call.
var recording = new Promise(function (resolve, reject) {
  var script = Object.assign(document.createElement("script"), { src: "glrecorder.js" });
  script.onload = function () { resolve(replayWebGL(source(), 3)); };
  script.onerror = function () { reject(new Error("glrecorder.js がレッスンのフォルダーにありません")); };
  document.head.appendChild(script);
});

check("WebGL のコンテキストを受け取っていません（canvas.getContext(\"webgl\")）", async function () {
  return (await recording).contexts > 0;
});
check("canvas を gl.clear(gl.COLOR_BUFFER_BIT) で塗っていません", async function () {
  return (await recording).clears.some(function (clear) { return (clear.bits & 0x4000) !== 0; });
});
check("背景の色を gl.clearColor で決めていません（4 つの数は 0.0〜1.0 で書きます）", async function () {
  return (await recording).clears.some(function (clear) {
    return clear.color[3] > 0 && clear.color.every(function (v) { return v >= 0 && v <= 1; });
  });
});
