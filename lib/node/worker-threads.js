'use strict';

// Node's worker threads make their environments themselves, without the
// framework's start, so node_init (archives in fs, require and import,
// forked children as Node) would be missing there: a worker could not even
// load its own script from inside app.vyrk. A worker is therefore started
// through a short script that runs node_init in the new thread first and
// then the worker's own script or code, as Node would have run it.

const path = require('path');
const { fileURLToPath } = require('url');
const { getOptionValue } = require('./node-internals');

// Lets the start script reach Node's internals, which node_init needs and
// only Node's own code has otherwise; the script hides them again before
// any code of the application runs there.
const kExposeInternals = '--expose-internals';

// Runs in the new thread as its eval'd script. Self-contained: it is sent
// as source text.
function startWorkerThread(require, entry, hideInternals, execArgv) {
  const Module = require('module');
  // A built-in module's record; its class holds Node's table of them.
  const BuiltinModule = require('internal/modules/helpers')
    .loadBuiltinModule('path', 'path').constructor;
  const emitWarning = process.emitWarning;
  process.emitWarning = () => {};
  let internalBinding;
  try {
    ({ internalBinding } = require('internal/test/binding'));
  } finally {
    process.emitWarning = emitWarning;
  }
  // Node's internal require; its loader module is not compiled a second
  // time, node_init takes from it only these two.
  const realm = { BuiltinModule, internalBinding };
  const internalRequire = (id) => {
    if (id === 'internal/bootstrap/realm') return realm;
    const builtin = BuiltinModule.map.get(id);
    if (!builtin) throw new TypeError(`Missing internal module '${id}'`);
    return builtin.compileForInternalLoader();
  };

  if (hideInternals) {
    const isPublic = (id) => typeof id !== 'string' || !id.startsWith('internal/');
    const byUsers = BuiltinModule.canBeRequiredByUsers;
    const withoutScheme = BuiltinModule.canBeRequiredWithoutScheme;
    BuiltinModule.canBeRequiredByUsers = (id) => isPublic(id) && byUsers.call(BuiltinModule, id);
    BuiltinModule.canBeRequiredWithoutScheme = (id) =>
      isPublic(id) && withoutScheme.call(BuiltinModule, id);
    Module.builtinModules = Object.freeze(Module.builtinModules.filter(isPublic));
  }
  // What the worker would have seen without this script.
  process.execArgv.splice(0, process.execArgv.length, ...execArgv);

  process._linkedBinding('kestrune_common_vyrk').runNodeInit(process, internalRequire);

  if (entry.file === undefined) {
    require('vm').runInThisContext(entry.code, { filename: '[worker eval]' });
    return;
  }
  // What Node sets up for a worker started from a file, rather than for
  // eval'd code.
  process.argv[1] = entry.file;
  delete process._eval;
  for (const name of ['module', 'exports', '__dirname', '__filename', 'require']) {
    delete globalThis[name];
  }
  Module.runMain(entry.file);
}

// What the new thread runs, as Node would read `filename` and `options`;
// null where Node's own constructor is to decide (its errors included),
// for example a data: URL.
function workerEntry(filename, options) {
  if (options === null || typeof options !== 'object') return null;
  if (options.eval) return typeof filename === 'string' ? { code: filename } : null;
  if (filename instanceof URL) {
    return filename.protocol === 'file:' ? { file: fileURLToPath(filename) } : null;
  }
  if (typeof filename !== 'string') return null;
  if (!path.isAbsolute(filename) && !/^\.\.?[\\/]/.test(filename)) return null;
  return { file: path.resolve(filename) };
}

// A worker given no execArgv inherits its parent's Node options; given one,
// it starts from Node's defaults. The start script needs one, so it carries
// the options the framework gives its environments and the switches it
// lets through to Node.
function inheritedExecArgv() {
  const execArgv = [...process.execArgv];
  const unhandledRejections = getOptionValue('--unhandled-rejections');
  if (unhandledRejections) execArgv.push(`--unhandled-rejections=${unhandledRejections}`);
  if (!getOptionValue('--deprecation')) execArgv.push('--no-deprecation');
  for (const flag of ['--throw-deprecation', '--trace-deprecation', '--trace-warnings']) {
    if (getOptionValue(flag)) execArgv.push(flag);
  }
  const dnsResultOrder = getOptionValue('--dns-result-order');
  if (dnsResultOrder) execArgv.push(`--dns-result-order=${dnsResultOrder}`);
  return execArgv;
}

function wrapWorkerThreads(workerThreads) {
  const NodeWorker = workerThreads.Worker;
  class Worker extends NodeWorker {
    constructor(filename, options = {}) {
      const entry = workerEntry(filename, options);
      const given = options && options.execArgv;
      if (!entry || (given !== undefined && !Array.isArray(given))) {
        super(filename, options);
        return;
      }
      const shown = given === undefined ? process.execArgv : given.map(String);
      const execArgv = given === undefined ? inheritedExecArgv() : shown;
      const hideInternals = !execArgv.includes(kExposeInternals);
      const source = `(${startWorkerThread})(require, ${JSON.stringify(entry)}, ` +
        `${hideInternals}, ${JSON.stringify(shown)});`;
      super(source, {
        ...options,
        eval: true,
        execArgv: hideInternals ? [...execArgv, kExposeInternals] : execArgv,
      });
    }
  }
  Object.defineProperty(Worker, 'name', { value: 'Worker' });
  workerThreads.Worker = Worker;
}

module.exports = { wrapWorkerThreads };
