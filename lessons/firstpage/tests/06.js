check("画像 <img> がありません", function () { return $("img") !== null; });
check("画像が読み込めません。src=\"star.png\" のファイル名を確かめましょう", function () {
  return $$("img").some(function (img) { return img.complete && img.naturalWidth > 0; });
});
check("画像に説明の alt=\"…\" がありません", function () {
  return $$("img").some(function (img) { return (img.getAttribute("alt") || "").trim() !== ""; });
});
check("画像の上に 2 つめの小見出し <h2> がありません", function () {
  return $$("h2").length >= 2 && $("h2 ~ h2 ~ img, h2 ~ h2 ~ * img") !== null;
});
