// Whether every <tag> in the learner's text is closed by its </tag>: the page the engine builds
// closes them itself, so only the text can tell.
function closed(tag) {
  var count = function (re) { return (source().match(re) || []).length; };
  var opened = count(new RegExp("<" + tag + "[\\s>]", "gi"));
  return opened > 0 && opened === count(new RegExp("</" + tag + "\\s*>", "gi"));
}
