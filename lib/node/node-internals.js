'use strict';

// The one module that reaches Node's internal modules; every other module
// asks here for what it needs, so what the framework takes from Node's
// internals is listed in one file. They are reachable only through the
// native require that a bundle runs with: the alias keeps the bundler from
// trying to resolve them.

const nativeRequire = require;

// Null where this Node has no such module (a bare context).
function optional(id) {
  try {
    return nativeRequire(id);
  } catch {
    return null;
  }
}

// Node's table of its built-in modules, or null.
function builtinModuleTable() {
  const realm = optional('internal/bootstrap/realm');
  return realm ? realm.BuiltinModule.map : null;
}

// Runs `callback` with the exports of Node's built-in module `id` once that
// module has loaded, whoever loads it first: CommonJS require, an ES-module
// import or Node's own internals. Loading a module like child_process only
// to patch it would cost every process its start-up time, so the patch
// waits for the first load.
function onBuiltinLoad(id, callback) {
  let builtin = null;
  try {
    const table = builtinModuleTable();
    builtin = table ? table.get(id) : null;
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

// Runs Node's own main `name` (a file of its internal/main/) with its
// preparation module replaced by `preExecution`, the way Node itself would.
function runNodeMain(name, preExecution) {
  const { internalBinding } = nativeRequire('internal/bootstrap/realm');
  // Node's mains take its frozen intrinsics, reachable only through its
  // test module, which warns on load.
  const emitWarning = process.emitWarning;
  process.emitWarning = () => {};
  let primordials;
  try {
    ({ primordials } = nativeRequire('internal/test/binding'));
  } finally {
    process.emitWarning = emitWarning;
  }
  const mainRequire = (id) =>
    id === 'internal/process/pre_execution' ? preExecution : nativeRequire(id);
  const fn =
    internalBinding('builtins').compileFunction('internal/main/' + name);
  fn(process, mainRequire, internalBinding, primordials);
}

module.exports = {
  // Node's value of a command-line option, as its own code reads it.
  getOptionValue: (name) =>
    nativeRequire('internal/options').getOptionValue(name),
  // Node's preparation of the main thread's execution.
  preExecution: () => nativeRequire('internal/process/pre_execution'),
  runNodeMain,
  // Whether Node's module table is there to hook into.
  hasBuiltinModuleTable: () => optional('internal/bootstrap/realm') !== null,
  onBuiltinLoad,
  // The promise API of fs (what fs.promises hands out), once it has loaded.
  onFsPromisesLoad: (callback) => onBuiltinLoad('internal/fs/promises',
    (module) => callback(module && module.exports)),
  // Node's own argument checks and errors of fs.
  fsUtils: () => nativeRequire('internal/fs/utils'),
  validators: () => nativeRequire('internal/validators'),
  errors: () => nativeRequire('internal/errors'),
  // The module behind fs.opendir and fs.Dir, or null.
  fsDir: () => optional('internal/fs/dir'),
  // The internal file-system binding the module loaders read with, or null.
  internalFsBinding: () => {
    const realm = optional('internal/bootstrap/realm');
    return realm ? realm.internalBinding('fs') : null;
  },
  // The loaders' package.json reader, their helpers and the ES-module
  // resolver, or null.
  packageJsonReader: () => optional('internal/modules/package_json_reader'),
  moduleHelpers: () => optional('internal/modules/helpers'),
  esmResolver: () => optional('internal/modules/esm/resolve'),
  // The ES-module loader that imports a main script.
  esmLoader: () => nativeRequire('internal/process/esm_loader').esmLoader,
  // What readies the ES-module loader's callbacks in an environment, or
  // null.
  esmUtils: () => optional('internal/modules/esm/utils'),
  // The async-context stack of the current environment.
  asyncHooks: () => nativeRequire('internal/async_hooks'),
  // Node's module behind child_process, or null.
  childProcess: () => optional('internal/child_process'),
};
