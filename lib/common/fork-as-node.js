'use strict';

// The kinds of module path Node's fork() takes: a string, a Buffer or a
// file URL. Anything else Node rejects itself.
function isModulePath(modulePath) {
  return typeof modulePath === 'string' || modulePath instanceof Uint8Array ||
    modulePath instanceof URL;
}

// Children started with child_process.fork() run this executable; they must
// run it as plain Node rather than as a second application.
function normalizeForkArguments(modulePath, args, options, processEnv) {
  if (args == null) {
    args = [];
  } else if (typeof args === 'object' && !Array.isArray(args)) {
    options = args;
    args = [];
  }
  if (isModulePath(modulePath) && Array.isArray(args) &&
      (options === undefined || typeof options === 'object')) {
    // Node accepts null options too; that child must run as Node as well.
    options = options || {};
    // The caller's environment object stays untouched; the child sees it
    // through the prototype.
    options.env = Object.create(options.env || processEnv);
    options.env.KESTRUNE_RUN_AS_NODE = '1';
  }
  return [modulePath, args, options];
}

const kCrashHandlerVars = ['CRASHDUMP_SIGNAL_FD', 'CRASHPAD_HANDLER_PID'];
// The string forms of `stdio` that stand for one entry per standard stream.
const kStdioStrings = ['pipe', 'overlapped', 'ignore', 'inherit'];

// Node's own module behind child_process; its synchronous spawn is where
// every synchronous call ends, with its options already checked.
const { childProcess: internalChildProcess } = require('../node/node-internals');

// The crash handler's socket and pid for a child that runs this executable
// as Node, or null: only a child of `process.execPath` whose environment
// has KESTRUNE_RUN_AS_NODE as its own property, and only once crash
// reporting runs here.
function crashHandlerFor(file, env, process) {
  if (file !== process.execPath || env == null ||
      !Object.prototype.hasOwnProperty.call(env, 'KESTRUNE_RUN_AS_NODE')) {
    return null;
  }
  const support = process._linkedBinding('kestrune_common_crashpad_support');
  const fd = support.getCrashdumpSignalFD();
  const pid = support.getCrashpadHandlerPID();
  if (fd === -1 || pid === -1) return null;
  return { fd, pid };
}

// The socket is close-on-exec here, so that no other program inherits it;
// the child gets it as one more stdio entry, which Node's spawn dup2()s
// onto the entry's index in the child without close-on-exec. The caller's
// entries keep their indices (fork's 'ipc' one included), and the
// environment names the added index.
function withCrashHandlerPairs(envPairs, index, pid) {
  const pairs = envPairs.filter((pair) =>
    !kCrashHandlerVars.some((name) => pair.startsWith(`${name}=`)));
  pairs.push(`CRASHDUMP_SIGNAL_FD=${index}`, `CRASHPAD_HANDLER_PID=${pid}`);
  return pairs;
}

// The caller's `stdio` option (as given to spawn, before Node reads it)
// with `entry` appended, and the index the child sees it at; null for a
// form Node refuses, which is left for Node to report.
function stdioWith(stdio, entry) {
  let entries;
  if (!stdio) {
    entries = ['pipe', 'pipe', 'pipe'];
  } else if (typeof stdio === 'string') {
    if (!kStdioStrings.includes(stdio)) return null;
    entries = [stdio, stdio, stdio];
  } else if (Array.isArray(stdio)) {
    // Node gives every process the three standard streams.
    entries = stdio.slice();
    while (entries.length < 3) entries.push(undefined);
  } else {
    return null;
  }
  // Node skips holes of the array: the child's index counts what it sees.
  const index = entries.reduce((count) => count + 1, 0);
  entries.push(entry);
  return { entries, index };
}

// What the caller gets back lists its own entries only.
function withoutEntry(list, index) {
  if (Array.isArray(list) && list.length > index) list.splice(index, 1);
}

// Every asynchronous spawn (spawn, fork, exec, execFile) passes through
// ChildProcess's spawn with the environment already listed, every
// synchronous one (spawnSync, execFileSync, execSync) through Node's
// internal spawnSync with its stdio already checked.
function passCrashHandlerToNodeChildren(childProcess, process) {
  const { ChildProcess } = childProcess;
  const originalSpawn = ChildProcess.prototype.spawn;
  ChildProcess.prototype.spawn = function spawn(options) {
    const handler = options !== null && typeof options === 'object' &&
      Array.isArray(options.envPairs) ?
      crashHandlerFor(options.file, options.env || process.env, process) : null;
    const stdio = handler && stdioWith(options.stdio, handler.fd);
    if (!stdio) return originalSpawn.call(this, options);
    options.stdio = stdio.entries;
    options.envPairs = withCrashHandlerPairs(options.envPairs, stdio.index, handler.pid);
    const result = originalSpawn.call(this, options);
    withoutEntry(this.stdio, stdio.index);
    return result;
  };

  // Without Node's internal module the synchronous children are not handed
  // the socket and keep their dumps in their own location.
  const internal = internalChildProcess();
  if (!internal || typeof internal.spawnSync !== 'function') return;
  const originalSpawnSync = internal.spawnSync;
  internal.spawnSync = function spawnSync(options) {
    const handler = options !== null && typeof options === 'object' &&
      Array.isArray(options.envPairs) && Array.isArray(options.stdio) ?
      crashHandlerFor(options.file, options.env || process.env, process) : null;
    if (!handler) return originalSpawnSync.call(this, options);
    // The options are Node's own copy of the caller's.
    const index = options.stdio.length;
    options.stdio = [...options.stdio, { type: 'fd', fd: handler.fd }];
    options.envPairs = withCrashHandlerPairs(options.envPairs, index, handler.pid);
    const result = originalSpawnSync.call(this, options);
    if (result) withoutEntry(result.output, index);
    return result;
  };
}

function wrapChildProcessFork(childProcess, process) {
  const originalFork = childProcess.fork;
  childProcess.fork = function fork(modulePath, args, options) {
    return originalFork.apply(
      this, normalizeForkArguments(modulePath, args, options, process.env));
  };
  // Forked children, and any other child run as Node, report their crashes
  // through this process.
  passCrashHandlerToNodeChildren(childProcess, process);
}

module.exports = { normalizeForkArguments, wrapChildProcessFork };
