check("頂点シェーダーに uniform float angle; がありません", async function () {
  return /uniform\s+float\s+angle\s*;/.test(await vertexShader());
});
check("uniform float angle; は main の外（attribute の行の並び）に書きます", async function () {
  var text = await vertexShader();
  var declared = text.search(/uniform\s+float\s+angle\s*;/);
  return declared >= 0 && declared < text.search(/void\s+main/);
});
check("JavaScript から送った時間が angle に届いていません", async function () {
  var record = await recording();
  return typeof lastDrawing(record).uniforms.angle === "number";
});
