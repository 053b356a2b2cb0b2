// How many pixels of the game's canvas in the rectangle (x0, y0)-(x1, y1) are of the colour that
// `colour(r, g, b, a)` accepts.
function pixelsIn(x0, y0, x1, y1, colour) {
  var data = $("#game").getContext("2d").getImageData(x0, y0, x1 - x0, y1 - y0).data;
  var count = 0;
  for (var i = 0; i < data.length; i += 4) {
    count += colour(data[i], data[i + 1], data[i + 2], data[i + 3]) ? 1 : 0;
  }
  return count;
}
function isGreen(r, g, b, a) { return a > 100 && g > 150 && r < 100 && b < 100; }
function isWhite(r, g, b, a) { return a > 150 && r > 200 && g > 200 && b > 200; }

// The texts the game draws with fillText during `count` frames.
async function textsDrawn(count) {
  var texts = [];
  var fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (t) {
    texts.push(String(t));
    return fillText.apply(this, arguments);
  };
  try {
    await frames(count);
  } finally {
    CanvasRenderingContext2D.prototype.fillText = fillText;
  }
  return texts;
}
