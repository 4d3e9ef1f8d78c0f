'use strict';

// Runs `callback` with the exports of Node's built-in module `id` once that
// module has loaded, whoever loads it first: CommonJS require, an ES-module
// import or Node's own internals. Loading a module like child_process only
// to patch it would cost every process its start-up time, so the patch
// waits for the first load.
function onBuiltinLoad(nativeRequire, id, callback) {
  let builtin = null;
  try {
    builtin = nativeRequire('internal/bootstrap/realm').BuiltinModule.map.get(id);
  } catch {}
  // Without Node's module table the module is patched now.
  if (!builtin || builtin.loaded) {
    callback(nativeRequire(id));
    return;
  }
  // Both of Node's loaders compile through this method, and the public one
  // copies the exports for ES modules only after it returns, so imports see
  // the patched functions too.
  const compile = builtin.compileForInternalLoader;
  builtin.compileForInternalLoader = function compileForInternalLoader() {
    // Re-entered while the module runs (a require cycle): Node's own method
    // hands out the partial exports.
    if (this.loading) return compile.call(this);
    const exports = compile.call(this);
    delete this.compileForInternalLoader;
    callback(exports);
    return exports;
  };
}

module.exports = { onBuiltinLoad };
