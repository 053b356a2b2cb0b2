// The shaders the program compiled, of `type` (0x8b31 vertex, 0x8b30 fragment).
async function compiled(type, sets) {
  return (await recording()).calls.some(function (call) {
    return call.name === "compileShader" && call.args[0].type === type && call.args[0].source.indexOf(sets) >= 0;
  });
}
async function used() {
  return (await recording()).calls.filter(function (call) { return call.name === "useProgram"; })
    .map(function (call) { return call.args[0]; });
}

check("頂点シェーダーをコンパイルしていません（createShader・shaderSource・compileShader）", function () {
  return compiled(0x8b31, "gl_Position");
});
check("フラグメントシェーダーをコンパイルしていません", function () {
  return compiled(0x8b30, "gl_FragColor");
});
check("2 つのシェーダーをプログラムに取り付けてリンクしていません（attachShader・linkProgram）", async function () {
  return (await recording()).calls.some(function (call) {
    return call.name === "linkProgram" && call.args[0].linked && call.args[0].vertex !== "" && call.args[0].fragment !== "";
  });
});
check("gl.useProgram で、リンクしたプログラムを使うように決めていません", async function () {
  return (await used()).some(function (program) { return program && program.linked; });
});
