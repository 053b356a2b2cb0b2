// The shader texts the page holds: scripts the browser keeps as text, by what they set.
function shader(sets) {
  return $$("script[type]").filter(function (script) {
    return !/javascript|ecmascript|module/i.test(script.type) && script.textContent.indexOf(sets) >= 0;
  })[0] || null;
}

check("頂点シェーダー（gl_Position を決める <script type=\"x-shader/x-vertex\">）がありません", function () {
  return shader("gl_Position") !== null;
});
check("頂点シェーダーに attribute vec2 position; がありません", function () {
  return shader("gl_Position") !== null && /attribute\s+vec2\s+position\s*;/.test(shader("gl_Position").textContent);
});
check("フラグメントシェーダー（gl_FragColor を決める <script type=\"x-shader/x-fragment\">）がありません", function () {
  return shader("gl_FragColor") !== null;
});
check("フラグメントシェーダーに precision mediump float; がありません", function () {
  return shader("gl_FragColor") !== null && /precision\s+\w+\s+float\s*;/.test(shader("gl_FragColor").textContent);
});
check("シェーダーの id が \"vertex-shader\" と \"fragment-shader\" ではありません", function () {
  return shader("gl_Position") !== null && shader("gl_Position").id === "vertex-shader" &&
         shader("gl_FragColor") !== null && shader("gl_FragColor").id === "fragment-shader";
});
