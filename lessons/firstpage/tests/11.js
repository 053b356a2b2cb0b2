check("ボタン <button> がありません", function () { return $("button") !== null; });
check("ボタンに id=\"hello\" がありません", function () {
  return $("#hello") !== null && $("#hello").tagName === "BUTTON";
});
check("ボタンに文字がありません（<button …> と </button> の間）", function () {
  return text("button") !== null && text("button") !== "";
});
check("メッセージを出す段落 <p id=\"message\"> がありません", function () {
  return $("p#message") !== null;
});
