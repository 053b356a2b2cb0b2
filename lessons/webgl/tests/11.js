// The lesson's glrecorder.js runs the program again on a WebGL context that notes every call.
var recording = new Promise(function (resolve, reject) {
  var script = Object.assign(document.createElement("script"), { src: "glrecorder.js" });
  script.onload = function () { resolve(replayWebGL(source(), 3)); };
  script.onerror = function () { reject(new Error("glrecorder.js がレッスンのフォルダーにありません")); };
  document.head.appendChild(script);
});

check("render の外の gl.clear(gl.COLOR_BUFFER_BIT); の行が残っています", async function () {
  var record = await recording;
  return record.draws.length > 0 && record.clears.every(function (clear) { return clear.frame > 0; });
});
