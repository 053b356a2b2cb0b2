check("gl_Position の計算に angle（回転）が使われていません", async function () {
  var text = await vertexShader();
  // Names computed from angle in main (mat2 rotation = ...) count as angle too.
  var fromAngle = ["angle"];
  var pattern = /\b\w+\s+(\w+)\s*=([^;]*);/g;
  for (var match; (match = pattern.exec(text)) !== null;) {
    if (fromAngle.some(function (name) { return new RegExp("\\b" + name + "\\b").test(match[2]); })) {
      fromAngle.push(match[1]);
    }
  }
  var position = /gl_Position\s*=([^;]*);/.exec(text);
  return position !== null && fromAngle.some(function (name) {
    return new RegExp("\\b" + name + "\\b").test(position[1]);
  });
});
check("回転に cos と sin を使っていません", async function () {
  var text = await vertexShader();
  return /\bcos\s*\(/.test(text) && /\bsin\s*\(/.test(text);
});
