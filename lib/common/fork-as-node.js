'use strict';

// Children started with child_process.fork() run this executable; they must
// run it as plain Node rather than as a second application.
function normalizeForkArguments(modulePath, args, options, processEnv) {
  if (args == null) {
    args = [];
  } else if (typeof args === 'object' && !Array.isArray(args)) {
    options = args;
    args = [];
  }
  if (typeof modulePath === 'string' && Array.isArray(args) &&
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

// What a child that runs this executable as Node needs to join this
// process's crash handling, or null: only a child of `process.execPath`
// whose environment has KESTRUNE_RUN_AS_NODE as its own property, and only
// once crash reporting runs here.
function crashHandlerVars(file, env, process) {
  if (file !== process.execPath || env == null ||
      !Object.prototype.hasOwnProperty.call(env, 'KESTRUNE_RUN_AS_NODE')) {
    return null;
  }
  const support = process._linkedBinding('kestrune_common_crashpad_support');
  const fd = support.getCrashdumpSignalFD();
  const pid = support.getCrashpadHandlerPID();
  if (fd === -1 || pid === -1) return null;
  return { CRASHDUMP_SIGNAL_FD: String(fd), CRASHPAD_HANDLER_PID: String(pid) };
}

function withCrashHandlerPairs(envPairs, vars) {
  const pairs = envPairs.filter((pair) =>
    !kCrashHandlerVars.some((name) => pair.startsWith(`${name}=`)));
  for (const name of kCrashHandlerVars) pairs.push(`${name}=${vars[name]}`);
  return pairs;
}

// The options of a synchronous call with the handler's variables added to
// a copy of its environment; `rest` is what followed the file name.
function withCrashHandlerOptions(file, rest, process) {
  const optionsIndex = Array.isArray(rest[0]) || rest[0] == null ? 1 : 0;
  const options = rest[optionsIndex];
  if (options != null && typeof options !== 'object') return rest;
  const env = (options && options.env) || process.env;
  const vars = crashHandlerVars(file, env, process);
  if (!vars) return rest;
  // Node reads inherited variables too, so the copy keeps them.
  const childEnv = {};
  for (const name in env) childEnv[name] = env[name];
  Object.assign(childEnv, vars);
  const result = [...rest];
  if (optionsIndex === 1 && result.length === 0) result.push(undefined);
  result[optionsIndex] = { ...options, env: childEnv };
  return result;
}

// Every asynchronous spawn (spawn, fork, exec, execFile) passes through
// ChildProcess's spawn with the environment already listed; the
// synchronous ones are wrapped one by one.
function passCrashHandlerToNodeChildren(childProcess, process) {
  const { ChildProcess } = childProcess;
  const originalSpawn = ChildProcess.prototype.spawn;
  ChildProcess.prototype.spawn = function spawn(options) {
    if (options !== null && typeof options === 'object' &&
        Array.isArray(options.envPairs)) {
      const vars = crashHandlerVars(options.file, options.env || process.env,
        process);
      if (vars) options.envPairs = withCrashHandlerPairs(options.envPairs, vars);
    }
    return originalSpawn.call(this, options);
  };
  for (const name of ['spawnSync', 'execFileSync']) {
    const original = childProcess[name];
    childProcess[name] = function (file, ...rest) {
      return original.call(this, file, ...withCrashHandlerOptions(file, rest, process));
    };
  }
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
