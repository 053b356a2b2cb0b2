check("<script> がありません", function () { return $("body script") !== null; });
check("ボタンを押してもメッセージの文字が変わりません", async function () {
  var before = text("#message");
  click("#hello");
  await wait(50);
  var after = text("#message");
  return after !== null && after !== "" && after !== before;
});
