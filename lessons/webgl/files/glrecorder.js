// Used by the lesson's step tests, not by the learner's program. It runs the program's scripts
// again on a WebGL context that draws nothing and notes every call, with the animation frames
// driven by hand at fixed times, so a test sees what the program asks of the GPU whether or not
// the machine has one.

// GLSL names declared as `kind` (attribute, uniform, varying) in a shader's text, in order.
function glslNames(text, kind) {
  var names = [];
  var pattern = new RegExp("\\b" + kind + "\\s+\\w+\\s+(\\w+)\\s*;", "g");
  for (var match; (match = pattern.exec(text || "")) !== null;) {
    names.push(match[1]);
  }
  return names;
}

// `real`, when the machine has WebGL, compiles and links the shaders too, so a mistake in them
// shows as it would in the browser (record.glslError); without it every shader counts as sound.
function fakeWebGL(record, real) {
  var constants = {
    DEPTH_BUFFER_BIT: 0x100, COLOR_BUFFER_BIT: 0x4000, POINTS: 0, LINES: 1, TRIANGLES: 4,
    TRIANGLE_STRIP: 5, TRIANGLE_FAN: 6, ARRAY_BUFFER: 0x8892, STATIC_DRAW: 0x88e4,
    DYNAMIC_DRAW: 0x88e8, FLOAT: 0x1406, FRAGMENT_SHADER: 0x8b30, VERTEX_SHADER: 0x8b31,
    COMPILE_STATUS: 0x8b81, LINK_STATUS: 0x8b82
  };
  var state = { clearColor: [0, 0, 0, 0], buffer: null, program: null, attributes: {} };
  var shaderText = function (program, type) {
    var shader = (program ? program.shaders : []).filter(function (s) { return s.type === type; })[0];
    return shader ? shader.source : "";
  };
  var api = {
    createShader: function (type) { return { type: type, source: "", compiled: false }; },
    shaderSource: function (shader, text) { shader.source = String(text); },
    compileShader: function (shader) {
      shader.compiled = true;
      shader.log = "";
      if (real) {
        shader.real = real.createShader(shader.type);
        real.shaderSource(shader.real, shader.source);
        real.compileShader(shader.real);
        shader.compiled = real.getShaderParameter(shader.real, constants.COMPILE_STATUS) === true;
        shader.log = shader.compiled ? "" : String(real.getShaderInfoLog(shader.real));
        record.glslError = record.glslError || shader.log;
      }
    },
    getShaderParameter: function (shader) { return shader.compiled; },
    getProgramParameter: function (program) { return program.linked; },
    getShaderInfoLog: function (shader) { return shader.log; },
    getProgramInfoLog: function (program) { return program.log || ""; },
    createProgram: function () { return { shaders: [], linked: false }; },
    attachShader: function (program, shader) { program.shaders.push(shader); },
    linkProgram: function (program) {
      program.linked = program.shaders.every(function (s) { return s.compiled; });
      if (real && program.linked) {
        var linked = real.createProgram();
        program.shaders.forEach(function (s) { real.attachShader(linked, s.real); });
        real.linkProgram(linked);
        program.linked = real.getProgramParameter(linked, constants.LINK_STATUS) === true;
        program.log = program.linked ? "" : String(real.getProgramInfoLog(linked));
        record.glslError = record.glslError || program.log;
      }
      program.vertex = shaderText(program, constants.VERTEX_SHADER);
      program.fragment = shaderText(program, constants.FRAGMENT_SHADER);
      program.attributeNames = glslNames(program.vertex, "attribute");
    },
    useProgram: function (program) { state.program = program; },
    getAttribLocation: function (program, name) {
      return program && program.linked ? program.attributeNames.indexOf(name) : -1;
    },
    getUniformLocation: function (program, name) {
      var declared = program && program.linked &&
                     glslNames(program.vertex + "\n" + program.fragment, "uniform").indexOf(name) >= 0;
      return declared ? { name: name, program: program } : null;
    },
    uniform1f: function (location, value) {
      if (location) {
        location.program.uniforms = location.program.uniforms || {};
        location.program.uniforms[location.name] = value;
      }
    },
    createBuffer: function () { return { data: [] }; },
    bindBuffer: function (target, buffer) {
      if (target === constants.ARRAY_BUFFER) {
        state.buffer = buffer;
      }
    },
    bufferData: function (target, data) {
      if (target === constants.ARRAY_BUFFER && state.buffer) {
        state.buffer.data = Array.prototype.slice.call(data);
      }
    },
    enableVertexAttribArray: function (index) {
      state.attributes[index] = Object.assign(state.attributes[index] || {}, { enabled: true });
    },
    vertexAttribPointer: function (index, size, type, normalized, stride, offset) {
      state.attributes[index] = Object.assign(state.attributes[index] || {}, {
        size: size, buffer: state.buffer, stride: stride, offset: offset
      });
    },
    clearColor: function (r, g, b, a) { state.clearColor = [r, g, b, a]; },
    clear: function (bits) {
      record.clears.push({ frame: record.frame, bits: bits, color: state.clearColor.slice() });
    },
    drawArrays: function (mode, first, count) {
      var program = state.program;
      var draw = {
        frame: record.frame, mode: mode, first: first, count: count,
        vertex: program ? program.vertex : "", fragment: program ? program.fragment : "",
        uniforms: Object.assign({}, program && program.uniforms), attributes: {}
      };
      (program && program.linked ? program.attributeNames : []).forEach(function (name, index) {
        var attribute = state.attributes[index];
        if (!attribute || !attribute.enabled || !attribute.buffer) {
          return;
        }
        var per = attribute.size;
        var step = attribute.stride ? attribute.stride / 4 : per;
        var values = [];
        for (var v = first; v < first + count; v++) {
          var at = attribute.offset / 4 + v * step;
          values.push(attribute.buffer.data.slice(at, at + per));
        }
        draw.attributes[name] = values;
      });
      record.draws.push(draw);
    }
  };
  return new Proxy(api, {
    get: function (target, name) {
      if (name in constants) {
        return constants[name];
      }
      if (typeof name !== "string" || name === "then") {
        return undefined;
      }
      var call = target[name];
      return function () {
        var args = Array.prototype.slice.call(arguments);
        record.calls.push({ name: name, frame: record.frame, args: args });
        return call ? call.apply(null, args) : null;
      };
    }
  });
}

// Runs the scripts of `program` (the learner's program as text) again on the recording context,
// then `frameCount` animation frames at 1, 2, 3... seconds, and returns what it did.
function replayWebGL(program, frameCount) {
  var record = { frame: 0, contexts: 0, calls: [], clears: [], draws: [], error: null, glslError: "" };
  var getContext = HTMLCanvasElement.prototype.getContext;
  var real = getContext.call(document.createElement("canvas"), "webgl");
  var requestFrame = window.requestAnimationFrame;
  var waiting = [];
  HTMLCanvasElement.prototype.getContext = function (type) {
    if (!/webgl/i.test(type)) {
      return getContext.apply(this, arguments);
    }
    record.contexts++;
    return fakeWebGL(record, real);
  };
  window.requestAnimationFrame = function (callback) {
    waiting.push(callback);
    return waiting.length;
  };
  try {
    // Only the program's own scripts: whatever else the page holds is not the learner's.
    Array.prototype.forEach.call(document.querySelectorAll("script:not([src])"), function (script) {
      var javascript = !script.type || /javascript|ecmascript/i.test(script.type);
      if (javascript && script.textContent.trim() && program.indexOf(script.textContent) >= 0) {
        new Function(script.textContent)();
      }
    });
    for (var frame = 1; frame <= (frameCount || 3) && waiting.length > 0; frame++) {
      var now = waiting;
      waiting = [];
      record.frame = frame;
      now.forEach(function (callback) { callback(frame * 1000); });
    }
  } catch (error) {
    record.error = String(error);
  } finally {
    HTMLCanvasElement.prototype.getContext = getContext;
    window.requestAnimationFrame = requestFrame;
  }
  return record;
}

// The last drawing of a replay: its shaders' texts, attributes and uniforms. A mistake the
// browser found in the shaders is thrown with its explanation, so a test fails with it.
function lastDrawing(record) {
  if (record.glslError) {
    throw new Error(record.glslError);
  }
  var none = { vertex: "", fragment: "", attributes: {}, uniforms: {} };
  return record.draws.length > 0 ? record.draws[record.draws.length - 1] : none;
}
