// The lesson's glrecorder.js runs the program again on a WebGL context that notes every call.
var recording = new Promise(function (resolve, reject) {
  var script = Object.assign(document.createElement("script"), { src: "glrecorder.js" });
  script.onload = function () { resolve(replayWebGL(source(), 3)); };
  script.onerror = function () { reject(new Error("glrecorder.js がレッスンのフォルダーにありません")); };
  document.head.appendChild(script);
});
// The vertex shader of the program that drew last; a mistake the browser found in the shaders
// fails every test with its explanation.
async function vertexShader() {
  var record = await recording;
  if (record.glslError) {
    throw new Error(record.glslError);
  }
  return record.draws.length > 0 ? record.draws[record.draws.length - 1].vertex : "";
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
