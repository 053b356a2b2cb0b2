// Each challenge passes once the learner has changed the finished game that way. Every
// measurement calls update() itself, with the game's chance fixed.
function measured(setUp) {
  var random = Math.random;
  Math.random = function () { return 0.5; };
  try {
    stones.length = 0;
    gameOver = false;
    return setUp();
  } finally {
    Math.random = random;
    stones.length = 0;
  }
}
// How far a new stone falls in one update() at the given score.
function fall(atScore) {
  return measured(function () {
    score = atScore;
    addStone();
    var stone = stones[stones.length - 1];
    var y = stone.y;
    update();
    return stone.y - y;
  });
}

check("石の出る割合（0.03）を大きくしてみましょう", function () {
  return measured(function () {
    Math.random = function () { return 0.031; };
    player.x = 300;
    update();
    return stones.length > 0;
  });
});
check("プレイヤーや石の速さ（speed）を変えてみましょう", function () {
  var dx = measured(function () {
    player.x = 100;
    keys["ArrowRight"] = true;
    update();
    keys["ArrowRight"] = false;
    return player.x - 100;
  });
  return dx !== 5 || fall(0) !== 3;
});
check("得点が増えるほど石が速く落ちるようにしてみましょう", function () {
  return fall(3000) > fall(0);
});
