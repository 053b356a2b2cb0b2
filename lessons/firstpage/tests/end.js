// Each challenge passes once the learner has changed the finished page that way.
check("好きなものの項目 <li> を 4 つ以上に増やしてみましょう", function () {
  return $$("ul > li").filter(function (li) { return li.textContent.trim() !== ""; }).length >= 4;
});
check("見出しや箱の色（color、background、border）を変えてみましょう", function () {
  var box = $(".box");
  return style("h1", "color") !== "rgb(210, 105, 30)" ||
         (box !== null && (getComputedStyle(box).backgroundColor !== "rgb(238, 246, 255)" ||
                           getComputedStyle(box).borderTopColor !== "rgb(70, 130, 180)"));
});
check("ボタンを押したときのメッセージの文を変えてみましょう", async function () {
  click("#hello");
  await wait(50);
  var message = text("#message");
  return message !== null && message !== "" && message !== "こんにちは！ボタンが押されました。";
});
check("2 つめのボタンを作って、押すとページが変わるようにしてみましょう", async function () {
  var buttons = $$("button");
  if (buttons.length < 2) {
    return false;
  }
  var before = document.body.innerHTML;
  buttons[1].click();
  await wait(50);
  return document.body.innerHTML !== before;
});
