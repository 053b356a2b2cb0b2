// The lesson's glrecorder.js runs the program again on a WebGL context that notes every call.
var recording = new Promise(function (resolve, reject) {
  var script = Object.assign(document.createElement("script"), { src: "glrecorder.js" });
  script.onload = function () { resolve(replayWebGL(source(), 3)); };
  script.onerror = function () { reject(new Error("glrecorder.js がレッスンのフォルダーにありません")); };
  document.head.appendChild(script);
});

async function vertexShader() {
  var record = await recording;
  return lastDrawing(record).vertex;
}

check("頂点シェーダーに attribute vec3 color; がありません", async function () {
  return /attribute\s+vec3\s+color\s*;/.test(await vertexShader());
});
check("頂点シェーダーに varying vec3 vColor; がありません", async function () {
  return /varying\s+vec3\s+\w+\s*;/.test(await vertexShader());
});
check("main の中で vColor に color を入れていません（vColor = color;）", async function () {
  var text = await vertexShader();
  var varying = /varying\s+vec3\s+(\w+)\s*;/.exec(text);
  return varying !== null && new RegExp("\\b" + varying[1] + "\\s*=\\s*color\\s*;").test(text);
});
