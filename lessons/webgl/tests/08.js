function varyings(text) {
  var names = [];
  var pattern = /varying\s+vec3\s+(\w+)\s*;/g;
  for (var match; (match = pattern.exec(text)) !== null;) {
    names.push(match[1]);
  }
  return names;
}

check("フラグメントシェーダーに、頂点シェーダーと同じ varying vec3 vColor; がありません", async function () {
  var record = await recording();
  var draw = lastDrawing(record);
  return varyings(draw.fragment).some(function (name) { return varyings(draw.vertex).indexOf(name) >= 0; });
});
check("gl_FragColor に vColor の色が使われていません（vec4(vColor, 1.0)）", async function () {
  var record = await recording();
  var draw = lastDrawing(record);
  var color = /gl_FragColor\s*=([^;]*);/.exec(draw.fragment);
  return color !== null && varyings(draw.fragment).some(function (name) {
    return new RegExp("\\b" + name + "\\b").test(color[1]);
  });
});
