// The lesson's glrecorder.js runs the program again on a WebGL context that notes every call.
// A page's tests share one recording, made when a test first asks for it.
var recorded = null;
function recording() {
  if (!recorded) {
    recorded = new Promise(function (resolve, reject) {
      var script = Object.assign(document.createElement("script"), { src: "glrecorder.js" });
      script.onload = function () { resolve(replayWebGL(source(), 3)); };
      script.onerror = function () { reject(new Error("glrecorder.js がレッスンのフォルダーにありません")); };
      document.head.appendChild(script);
    });
  }
  return recorded;
}

// The vertex shader of the program's last drawing (lastDrawing comes with the recorder, so only
// once the recording is there).
async function vertexShader() {
  var record = await recording();
  return lastDrawing(record).vertex;
}
