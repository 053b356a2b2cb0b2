// The helper that a step's tests run with. It is put into the learner's page before any of the
// page's own scripts (in the page's main world), watches the console, and waits; once the page
// has loaded, the runner hands it the step's tests and starts them.
//
// Writing tests
// -------------
// A step's tests are a plain script. Each test is registered with
//
//     check("h1 の見出しがありません", () => $("h1") !== null);
//
// The function passes when it returns a truthy value (or a promise of one: it may be async). It
// fails with its message when it returns a falsy value, and also when it throws (or its promise
// is rejected): the error then shows as the failure's detail. The tests run one after the other
// in the order registered, after the page's load event; the run ends when all have settled, and
// a run that takes longer than its bound (5 s for all of them by default) is stopped.
//
// The tests see these helpers (as names of their own: the program's globals of the same name are
// neither used nor changed):
//
//   $(sel)             the first element matching the CSS selector, or null
//   $$(sel)            every element matching it, as an array
//   text(sel)          the element's textContent, trimmed; null when there is none
//   style(sel, prop)   the element's computed style for a CSS property ("color",
//                      "font-size"; camelCase works too); null when there is no element
//   click(sel)         presses and releases the mouse on the element and clicks it; throws
//                      when there is no element
//   key(name)          keydown then keyup, name as KeyboardEvent.key ("ArrowLeft", " ", "a",
//                      "Enter"), sent to the focused element (the body when none) so that it
//                      reaches the document and the window too; keyCode is set for the usual
//                      keys, for programs that read it
//   wait(ms)           a promise that resolves after ms milliseconds
//   frames(n)          a promise that resolves after n animation frames
//   pixel(sel, x, y)   [r, g, b, a] of the canvas at (x, y) from its top left, for 2D and WebGL
//                      canvases alike (WebGL drawings are kept readable)
//   logs()             the console's lines so far: log, info, warn, error and uncaught errors
//   errors()           the uncaught errors (and rejected promises nobody handled) only
//   source()           the learner's program, as text
//
// Example:
//
//     check("ボタンを押しても文字が変わりません", async () => {
//       click("button");
//       await wait(50);
//       return text("#message") === "こんにちは";
//     });
(function () {
  'use strict';
  if (window.__boltoStepTests) return;

  var lines = [];
  var uncaught = [];
  var tests = [];
  var results = [];
  var program = '';
  var state = 'waiting'; // waiting, running, done, broken
  var current = -1;
  var keep = 2000; // lines kept: a program that logs in a loop does not grow without end

  function note_(list, line) {
    if (list.length < keep) list.push(line);
  }
  function show(value) {
    if (typeof value === 'string') return value;
    if (value instanceof Error) return String(value);
    try {
      var json = JSON.stringify(value);
      if (json !== undefined) return json;
    } catch (e) {}
    return String(value);
  }

  ['log', 'info', 'warn', 'error', 'debug'].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      note_(lines, Array.prototype.map.call(arguments, show).join(' '));
      return original.apply(console, arguments);
    };
  });
  window.addEventListener('error', function (e) {
    // Pictures or scripts that did not load come here too, without a message.
    if (!(e instanceof ErrorEvent)) return;
    var line = 'Uncaught ' + (e.error !== undefined && e.error !== null ? show(e.error) : e.message);
    note_(lines, line);
    note_(uncaught, line);
  }, true);
  window.addEventListener('unhandledrejection', function (e) {
    var line = 'Uncaught (in promise) ' + show(e.reason);
    note_(lines, line);
    note_(uncaught, line);
  });

  // A page that is never shown gets no animation frames from the engine: frames come from a
  // timer at about 60 a second instead, so that games and animations run under test.
  var frameStart = performance.now();
  window.requestAnimationFrame = function (callback) {
    return setTimeout(function () { callback(performance.now()); },
                      16 - ((performance.now() - frameStart) % 16));
  };
  window.cancelAnimationFrame = function (id) { clearTimeout(id); };

  // A WebGL canvas is cleared once drawn unless asked to keep its picture; pixel() reads it later.
  var getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attributes) {
    if (/webgl/i.test(String(type))) {
      var kept = {};
      if (attributes && typeof attributes === 'object')
        for (var name in attributes) kept[name] = attributes[name];
      kept.preserveDrawingBuffer = true;
      return getContext.call(this, type, kept);
    }
    return getContext.apply(this, arguments);
  };

  function $(sel) { return document.querySelector(sel); }
  function $$(sel) { return Array.prototype.slice.call(document.querySelectorAll(sel)); }
  function need(sel) {
    var el = $(sel);
    if (!el) throw new Error('no element matches ' + sel);
    return el;
  }
  function text(sel) {
    var el = $(sel);
    return el ? el.textContent.trim() : null;
  }
  function style(sel, prop) {
    var el = $(sel);
    if (!el) return null;
    var computed = getComputedStyle(el);
    var value = computed.getPropertyValue(prop);
    if (value === '' && computed[prop] !== undefined) value = computed[prop];
    return value;
  }
  function click(sel) {
    var el = need(sel);
    var box = el.getBoundingClientRect();
    var at = {bubbles: true, cancelable: true, view: window, button: 0,
              clientX: box.left + box.width / 2, clientY: box.top + box.height / 2};
    el.dispatchEvent(new MouseEvent('mousedown', at));
    el.dispatchEvent(new MouseEvent('mouseup', at));
    el.click();
    return true;
  }
  var keyCodes = {ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, ' ': 32,
                  Enter: 13, Escape: 27, Tab: 9, Backspace: 8, Shift: 16, Control: 17};
  var keyNames = {' ': 'Space'};
  function key(name) {
    name = String(name);
    var code = keyCodes[name];
    var physical = keyNames[name] || name;
    if (code === undefined && name.length === 1) {
      code = name.toUpperCase().charCodeAt(0);
      if (/[a-z]/i.test(name)) physical = 'Key' + name.toUpperCase();
      else if (/[0-9]/.test(name)) physical = 'Digit' + name;
    }
    var target = document.activeElement || document.body || document;
    ['keydown', 'keyup'].forEach(function (type) {
      var e = new KeyboardEvent(type, {key: name, code: physical, bubbles: true, cancelable: true});
      if (code !== undefined) {
        Object.defineProperty(e, 'keyCode', {get: function () { return code; }});
        Object.defineProperty(e, 'which', {get: function () { return code; }});
      }
      target.dispatchEvent(e);
    });
    return true;
  }
  function wait(ms) {
    return new Promise(function (resolve) { setTimeout(function () { resolve(true); }, ms); });
  }
  function frames(n) {
    return new Promise(function (resolve) {
      var left = Math.max(1, n | 0);
      function step() {
        if (--left <= 0) resolve(true);
        else requestAnimationFrame(step);
      }
      requestAnimationFrame(step);
    });
  }
  function pixel(sel, x, y) {
    var canvas = need(sel);
    if (!(canvas instanceof HTMLCanvasElement)) throw new Error(sel + ' is not a canvas');
    // Drawn onto a canvas of one pixel: the same for a 2D and a WebGL canvas.
    var scratch = document.createElement('canvas');
    scratch.width = 1;
    scratch.height = 1;
    var context = getContext.call(scratch, '2d');
    context.drawImage(canvas, x, y, 1, 1, 0, 0, 1, 1);
    return Array.prototype.slice.call(context.getImageData(0, 0, 1, 1).data);
  }
  function logs() { return lines.slice(); }
  function errors() { return uncaught.slice(); }
  function source() { return program; }

  function check(message, fn) {
    tests.push({message: String(message), fn: fn});
  }

  function settle(index, passed, detail) {
    results[index] = {message: tests[index].message, passed: passed, detail: detail || ''};
  }
  function runFrom(index) {
    if (index >= tests.length) {
      current = -1;
      state = 'done';
      return;
    }
    current = index;
    var value;
    try {
      if (typeof tests[index].fn !== 'function') throw new Error('check() needs a function');
      value = tests[index].fn();
    } catch (e) {
      settle(index, false, show(e));
      return runFrom(index + 1);
    }
    Promise.resolve(value).then(function (v) {
      settle(index, !!v);
    }, function (e) {
      settle(index, false, show(e));
    }).then(function () { runFrom(index + 1); });
  }

  var api = {
    // The runner calls these; their answers are plain values (JSON text).
    define: function (body, text_) {
      program = String(text_);
      body(check, $, $$, text, style, click, key, wait, frames, pixel, logs, errors, source);
      return true;
    },
    // The syntax error in the tests' text, or '' when it has none (or cannot be told here).
    syntaxError: function (testsText) {
      try {
        new Function(testsText); // eslint-disable-line no-new-func
      } catch (e) {
        if (e instanceof SyntaxError) return String(e.message);
      }
      return '';
    },
    start: function () {
      if (state !== 'waiting') return false;
      if (tests.length === 0) {
        state = 'broken';
        return true;
      }
      state = 'running';
      // After the load event and whatever the page queued in it.
      setTimeout(function () { runFrom(0); }, 0);
      return true;
    },
    poll: function () {
      return JSON.stringify({state: state, current: current,
                             currentMessage: current >= 0 ? tests[current].message : '',
                             count: tests.length, results: results.filter(Boolean)});
    }
  };
  Object.defineProperty(window, '__boltoStepTests', {value: Object.freeze(api)});
})();
