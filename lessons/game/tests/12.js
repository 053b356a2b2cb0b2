check("石がプレイヤーに重なっているのに hits() が true を返しません", function () {
  return hits({ x: player.x + 20, y: player.y + 10, radius: 12 }) === true;
});
check("プレイヤーの左の辺にふれている石で hits() が true を返しません", function () {
  return hits({ x: player.x - 10, y: player.y + 10, radius: 12 }) === true;
});
check("離れている石（四角の角の外側も）で hits() が true を返します", function () {
  return hits({ x: player.x + 20, y: player.y - 40, radius: 12 }) === false &&
         hits({ x: player.x - 10, y: player.y - 10, radius: 12 }) === false;
});
