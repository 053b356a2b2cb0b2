check("render の外の gl.clear(gl.COLOR_BUFFER_BIT); の行が残っています", async function () {
  var record = await recording();
  return record.draws.length > 0 && record.clears.every(function (clear) { return clear.frame > 0; });
});
