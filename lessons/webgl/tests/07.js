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
