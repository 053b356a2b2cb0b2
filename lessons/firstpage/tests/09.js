// A paragraph of class box made here shows what the .box rule does before any tag uses it.
function boxStyle() {
  var probe = document.createElement("p");
  probe.className = "box";
  document.body.appendChild(probe);
  var computed = getComputedStyle(probe);
  var result = {
    border: computed.borderTopStyle + " " + computed.borderTopWidth,
    background: computed.backgroundColor,
    padding: parseFloat(computed.paddingLeft) + parseFloat(computed.paddingTop),
    radius: parseFloat(computed.borderTopLeftRadius)
  };
  probe.remove();
  return result;
}

check(".box の枠線 border が効いていません", function () {
  return /^solid [1-9]/.test(boxStyle().border);
});
check(".box の背景色 background が効いていません", function () {
  return boxStyle().background !== "rgba(0, 0, 0, 0)";
});
check(".box の内側のすき間 padding が効いていません", function () { return boxStyle().padding > 0; });
check(".box の角の丸み border-radius が効いていません", function () { return boxStyle().radius > 0; });
