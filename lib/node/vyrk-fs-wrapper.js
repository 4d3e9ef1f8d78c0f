'use strict';

// Makes paths inside vyrk archives readable through Node's own fs, module
// loader, process.dlopen and child_process: a path inside an archive is
// served from the archive, every other path goes to the replaced function
// with the same receiver and arguments.

const path = require('path');
const util = require('util');

// Absent only in an environment built without the framework's bindings;
// then nothing counts as an archive.
const binding = (() => {
  try {
    return process._linkedBinding('kestrune_common_vyrk');
  } catch {
    return null;
  }
})();

// Promises are made with the Promise of start-up, whatever an application
// later puts on the global object.
const SavedPromise = Promise;

const archives = new Map();

// Only utility, worker and plain-Node processes may opt out: the browser
// and renderers always need archives to load the application itself.
const disabled = Boolean(process.env.KESTRUNE_NO_VYRK) &&
  process.type !== 'browser' && process.type !== 'renderer';

const kFile = 1;
const kDirectory = 2;
const kLink = 3;
const kModeBits = { [kFile]: 0o100000, [kDirectory]: 0o040000, [kLink]: 0o120000 };

let nextInode = 0;
const uid = typeof process.getuid === 'function' ? process.getuid() : 0;
const gid = typeof process.getgid === 'function' ? process.getgid() : 0;
const fakeTime = new Date();

function splitPath(p) {
  if (process.noVyrk || disabled || !binding) return { isVyrk: false };
  if (Buffer.isBuffer(p)) p = p.toString();
  if (p instanceof URL) p = require('url').fileURLToPath(p);
  if (typeof p !== 'string') return { isVyrk: false };
  if (!p.toLowerCase().includes('.vyrk')) return { isVyrk: false };
  const result = binding.splitPath(path.normalize(p));
  return result || { isVyrk: false };
}

function getOrCreateArchive(vyrkPath) {
  const cached = archives.get(vyrkPath);
  if (cached !== undefined) return cached;
  try {
    const archive = new binding.Archive(vyrkPath);
    archives.set(vyrkPath, archive);
    return archive;
  } catch {
    // Not remembered: the file may become readable later.
    return null;
  }
}

process._getOrCreateArchive = getOrCreateArchive;

const kErrors = {
  NOT_FOUND: (vyrkPath, filePath) => ({
    message: `ENOENT, ${filePath} not found in ${vyrkPath}`,
    code: 'ENOENT',
    errno: -2,
  }),
  NOT_DIR: () => ({
    message: 'ENOTDIR, not a directory',
    code: 'ENOTDIR',
    errno: -20,
  }),
  NO_ACCESS: (vyrkPath, filePath) => ({
    message: `EACCES: permission denied, access '${filePath}'`,
    code: 'EACCES',
    errno: -13,
  }),
  INVALID_ARCHIVE: (vyrkPath) => ({ message: `Invalid package ${vyrkPath}` }),
};

function createError(type, { vyrkPath, filePath } = {}) {
  const make = Object.prototype.hasOwnProperty.call(kErrors, type) ?
    kErrors[type] : null;
  if (!make) throw new Error(`Invalid error type "${type}" passed to createError.`);
  const { message, code, errno } = make(vyrkPath, filePath);
  const error = new Error(message);
  if (code !== undefined) {
    error.code = code;
    error.errno = errno;
  }
  return error;
}

function vyrkStatsToFsStats(stats) {
  const fs = require('fs');
  const timeMs = fakeTime.getTime();
  const mode = 0o644 | (kModeBits[stats.type] || 0);
  return new fs.Stats(1, mode, 1, uid, gid, 0, undefined, ++nextInode,
    stats.size, undefined, timeMs, timeMs, timeMs, timeMs);
}

// Per archive, opened on the first logged read and kept open.
const readLogs = new Map();

function openReadLog(vyrkPath) {
  const fs = require('fs');
  const os = require('os');
  // A private directory: the temporary directory is shared, and a log with
  // a predictable name there could be a planted file or link.
  const dir = path.join(os.tmpdir(), `kestrune-vyrk-reads-${uid}`);
  try {
    fs.mkdirSync(dir, { mode: 0o700 });
  } catch (error) {
    if (error.code !== 'EEXIST') return -1;
  }
  const dirStats = fs.lstatSync(dir);
  if (!dirStats.isDirectory() || dirStats.uid !== uid) return -1;
  const name = path.basename(vyrkPath, '.vyrk') + '-access-log.txt';
  const { O_WRONLY, O_APPEND, O_CREAT, O_NOFOLLOW } = fs.constants;
  return fs.openSync(path.join(dir, name),
    O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0o600);
}

function logVYRKAccess(vyrkPath, filePath, offset) {
  if (!process.env.KESTRUNE_LOG_VYRK_READS) return;
  let fd = readLogs.get(vyrkPath);
  try {
    if (fd === undefined) {
      fd = openReadLog(vyrkPath);
      readLogs.set(vyrkPath, fd);
    }
    if (fd >= 0) require('fs').writeSync(fd, `${filePath}: ${offset}\n`);
  } catch {
    // The log is a diagnostic aid; reading goes on without it.
    readLogs.set(vyrkPath, -1);
  }
}

function validateBufferIntegrity(buffer, integrity) {
  if (!integrity) return;
  const actual = require('crypto').createHash(integrity.algorithm)
    .update(buffer).digest('hex');
  if (actual !== integrity.hash) {
    console.error(`VYRK Integrity Violation: got a hash mismatch (${actual} vs ${integrity.hash})`);
    process.exit(1);
  }
}

function nextTick(callback, args) {
  process.nextTick(() => callback(...args));
}

// Archive and entry of a path inside an archive, or null outside archives.
// Throws what splitting throws (file URLs of other schemes).
function resolve(p) {
  const split = splitPath(p);
  if (!split.isVyrk) return null;
  const { vyrkPath, filePath } = split;
  return { vyrkPath, filePath, archive: getOrCreateArchive(vyrkPath) };
}

// The path argument replaced by a real file with the entry's bytes; an
// error when that cannot be.
function copyOut(target) {
  if (!target.archive) return { error: createError('INVALID_ARCHIVE', target) };
  const realPath = target.archive.copyFileOut(target.filePath);
  if (!realPath) return { error: createError('NOT_FOUND', target) };
  return { realPath };
}

function overrideAPISync(module, name, index = 0, returnOnly = false) {
  const original = module[name];
  const wrapped = function (...args) {
    const target = resolve(args[index]);
    if (!target) return original.apply(this, args);
    const { error, realPath } = copyOut(target);
    if (error) throw error;
    args[index] = realPath;
    return original.apply(this, args);
  };
  if (returnOnly) return wrapped;
  module[name] = wrapped;
  return wrapped;
}

function makePromiseFunction(original, index = 0) {
  return function (...args) {
    const target = resolve(args[index]);
    if (!target) return original.apply(this, args);
    const { error, realPath } = copyOut(target);
    if (error) return SavedPromise.reject(error);
    args[index] = realPath;
    return original.apply(this, args);
  };
}

function overrideAPI(module, name, index = 0) {
  const original = module[name];
  const syncForm = overrideAPISync(module, name, index, true);
  const wrapped = function (...args) {
    const target = resolve(args[index]);
    if (!target) return original.apply(this, args);
    const callback = args[args.length - 1];
    if (typeof callback !== 'function') return syncForm.apply(this, args);
    const { error, realPath } = copyOut(target);
    if (error) {
      nextTick(callback, [error]);
      return undefined;
    }
    args[index] = realPath;
    return original.apply(this, args);
  };
  const custom = original[util.promisify.custom];
  if (typeof custom === 'function') {
    Object.defineProperty(wrapped, util.promisify.custom, {
      value: makePromiseFunction(custom, index),
      configurable: true,
    });
  }
  module[name] = wrapped;
  if (module.promises && typeof module.promises[name] === 'function') {
    module.promises[name] = makePromiseFunction(module.promises[name], index);
  }
}

// Replaces the promise form of `name`, for archive paths only, with the
// promisified callback form.
function promisifyForArchives(fs, name, callbackForm) {
  if (!fs.promises || typeof fs.promises[name] !== 'function') return;
  const original = fs.promises[name];
  const promised = util.promisify(callbackForm);
  fs.promises[name] = function (...args) {
    let target;
    try {
      target = resolve(args[0]);
    } catch (error) {
      return SavedPromise.reject(error);
    }
    return target ? promised.apply(this, args) : original.apply(this, args);
  };
}

function wrapStat(fs) {
  const { lstatSync, statSync, lstat, stat } = fs;

  const statInArchive = (target, options) => {
    const throwIfNoEntry = !(options && options.throwIfNoEntry === false);
    const fail = (type) => {
      if (!throwIfNoEntry) return null;
      throw createError(type, target);
    };
    if (!target.archive) return fail('INVALID_ARCHIVE');
    const stats = target.archive.stat(target.filePath);
    if (!stats) return fail('NOT_FOUND');
    return vyrkStatsToFsStats(stats);
  };

  fs.lstatSync = function (p, options) {
    const target = resolve(p);
    if (!target) return lstatSync.apply(this, arguments);
    return statInArchive(target, options);
  };
  // Links inside archives are not followed.
  fs.statSync = function (p, options) {
    const target = resolve(p);
    if (!target) return statSync.apply(this, arguments);
    return statInArchive(target, options);
  };

  fs.lstat = function (p, options, callback) {
    const target = resolve(p);
    if (!target) return lstat.apply(this, arguments);
    if (typeof options === 'function') callback = options;
    if (!target.archive) return nextTick(callback, [createError('INVALID_ARCHIVE', target)]);
    const stats = target.archive.stat(target.filePath);
    if (!stats) return nextTick(callback, [createError('NOT_FOUND', target)]);
    nextTick(callback, [null, vyrkStatsToFsStats(stats)]);
  };
  fs.stat = function (p, options, callback) {
    const target = resolve(p);
    if (!target) return stat.apply(this, arguments);
    if (typeof options === 'function') {
      callback = options;
      options = {};
    }
    process.nextTick(() => fs.lstat(p, options, callback));
  };
  promisifyForArchives(fs, 'lstat', fs.lstat);
  promisifyForArchives(fs, 'stat', fs.stat);
}

function wrapRealpath(fs) {
  const { realpathSync, realpath } = fs;
  const nativeSync = realpathSync.native;
  const nativeAsync = realpath.native;

  const makeSync = (original) => function (p, options) {
    const target = resolve(p);
    if (!target) return original.apply(this, arguments);
    if (!target.archive) throw createError('INVALID_ARCHIVE', target);
    const inner = target.archive.realpath(target.filePath);
    if (inner === false) throw createError('NOT_FOUND', target);
    return path.join(original(target.vyrkPath, options), inner);
  };
  const makeAsync = (original) => function (p, options, callback) {
    const target = resolve(p);
    if (!target) return original.apply(this, arguments);
    if (arguments.length < 3) {
      callback = options;
      options = {};
    }
    if (!target.archive) return nextTick(callback, [createError('INVALID_ARCHIVE', target)]);
    const inner = target.archive.realpath(target.filePath);
    if (inner === false) return nextTick(callback, [createError('NOT_FOUND', target)]);
    original(target.vyrkPath, options, (error, real) => {
      if (error) return callback(error);
      callback(null, path.join(real, inner));
    });
  };

  fs.realpathSync = makeSync(realpathSync);
  fs.realpathSync.native = makeSync(nativeSync);
  fs.realpath = makeAsync(realpath);
  fs.realpath.native = makeAsync(nativeAsync);
  promisifyForArchives(fs, 'realpath', fs.realpath.native);
}

function wrapExists(fs) {
  const { exists, existsSync } = fs;
  const check = (p) => {
    const target = resolve(p);
    if (!target) return null;
    if (!target.archive) return { error: createError('INVALID_ARCHIVE', target) };
    return { exists: target.archive.stat(target.filePath) !== false };
  };

  fs.exists = function (p, callback) {
    let result;
    try {
      result = check(p);
    } catch {
      return nextTick(callback, [false]);
    }
    if (!result) return exists.apply(this, arguments);
    nextTick(callback, ['error' in result ? result.error : result.exists]);
  };
  Object.defineProperty(fs.exists, util.promisify.custom, {
    value: (p) => {
      let result;
      try {
        result = check(p);
      } catch {
        return SavedPromise.resolve(false);
      }
      if (!result) return exists[util.promisify.custom](p);
      if ('error' in result) return SavedPromise.reject(result.error);
      return SavedPromise.resolve(result.exists);
    },
  });

  fs.existsSync = function (p) {
    let result;
    try {
      result = check(p);
    } catch {
      return false;
    }
    if (!result) return existsSync.apply(this, arguments);
    return 'error' in result ? false : result.exists;
  };
}

function wrapAccess(fs) {
  const { access, accessSync } = fs;

  // An error, a real path to check instead, or nothing when access is fine.
  const checkAccess = (target, mode) => {
    if (!target.archive) return { error: createError('INVALID_ARCHIVE', target) };
    const info = target.archive.getFileInfo(target.filePath);
    if (!info) return { error: createError('NOT_FOUND', target) };
    if (info.unpacked) {
      return { realPath: target.archive.copyFileOut(target.filePath) };
    }
    if (!target.archive.stat(target.filePath)) {
      return { error: createError('NOT_FOUND', target) };
    }
    if (mode & fs.constants.W_OK) return { error: createError('NO_ACCESS', target) };
    return {};
  };

  fs.access = function (p, mode, callback) {
    const target = resolve(p);
    if (!target) return access.apply(this, arguments);
    if (typeof mode === 'function') {
      callback = mode;
      mode = fs.constants.F_OK;
    }
    const { error, realPath } = checkAccess(target, mode);
    if (error) return nextTick(callback, [error]);
    if (realPath) return fs.access(realPath, mode, callback);
    nextTick(callback, []);
  };
  fs.accessSync = function (p, mode = fs.constants.F_OK) {
    const target = resolve(p);
    if (!target) return accessSync.apply(this, arguments);
    const { error, realPath } = checkAccess(target, mode);
    if (error) throw error;
    if (realPath) return fs.accessSync(realPath, mode);
  };
  promisifyForArchives(fs, 'access', fs.access);
}

function parseReadOptions(options) {
  if (typeof options === 'function') return { callback: options, encoding: null };
  if (typeof options === 'string') return { encoding: options };
  if (options === null || options === undefined) return { encoding: null };
  if (typeof options !== 'object') throw new TypeError('Bad arguments');
  return { encoding: options.encoding || null };
}

function wrapReadFile(fs) {
  const { readFile, readFileSync } = fs;

  fs.readFile = function (p, options, callback) {
    const target = resolve(p);
    if (!target) return readFile.apply(this, arguments);
    const parsed = parseReadOptions(options);
    if (parsed.callback) callback = parsed.callback;
    const { encoding } = parsed;
    if (!target.archive) return nextTick(callback, [createError('INVALID_ARCHIVE', target)]);
    const info = target.archive.getFileInfo(target.filePath);
    if (!info) return nextTick(callback, [createError('NOT_FOUND', target)]);
    if (info.size === 0) return nextTick(callback, [null, encoding ? '' : Buffer.alloc(0)]);
    if (info.unpacked) {
      const realPath = target.archive.copyFileOut(target.filePath);
      return readFile(realPath, options, callback);
    }
    const buffer = Buffer.alloc(info.size);
    const fd = target.archive.getFdAndValidateIntegrityLater();
    if (!(fd >= 0)) return nextTick(callback, [createError('NOT_FOUND', target)]);
    logVYRKAccess(target.vyrkPath, target.filePath, info.offset);
    fs.read(fd, buffer, 0, info.size, info.offset, (error) => {
      validateBufferIntegrity(buffer, info.integrity);
      callback(error, encoding ? buffer.toString(encoding) : buffer);
    });
  };

  fs.readFileSync = function (p, options) {
    const target = resolve(p);
    if (!target) return readFileSync.apply(this, arguments);
    if (!target.archive) throw createError('INVALID_ARCHIVE', target);
    const info = target.archive.getFileInfo(target.filePath);
    if (!info) throw createError('NOT_FOUND', target);
    if (info.size === 0) {
      const encoded = typeof options === 'string' ||
        (options !== null && typeof options === 'object' && options.encoding);
      return encoded ? '' : Buffer.alloc(0);
    }
    if (info.unpacked) {
      return readFileSync(target.archive.copyFileOut(target.filePath), options);
    }
    const { encoding } = parseReadOptions(options);
    const buffer = Buffer.alloc(info.size);
    const fd = target.archive.getFdAndValidateIntegrityLater();
    if (!(fd >= 0)) throw createError('NOT_FOUND', target);
    logVYRKAccess(target.vyrkPath, target.filePath, info.offset);
    const bytesRead = fs.readSync(fd, buffer, 0, info.size, info.offset);
    // A truncated archive must not pass off zero bytes as file contents.
    if (bytesRead !== info.size) throw createError('NOT_FOUND', target);
    validateBufferIntegrity(buffer, info.integrity);
    return encoding ? buffer.toString(encoding) : buffer;
  };

  promisifyForArchives(fs, 'readFile', fs.readFile);
}

function wrapReaddir(fs) {
  const { readdir, readdirSync } = fs;

  const list = (target, options) => {
    if (!target.archive) return { error: createError('INVALID_ARCHIVE', target) };
    const names = target.archive.readdir(target.filePath);
    if (!names) return { error: createError('NOT_FOUND', target) };
    if (!(options && options.withFileTypes)) return { result: names };
    const dirents = [];
    for (const name of names) {
      const childPath = path.join(target.filePath, name);
      const stats = target.archive.stat(childPath);
      if (!stats) {
        return {
          error: createError('NOT_FOUND', { vyrkPath: target.vyrkPath, filePath: childPath }),
        };
      }
      dirents.push(new fs.Dirent(name, stats.type));
    }
    return { result: dirents };
  };

  fs.readdir = function (p, options, callback) {
    const target = resolve(p);
    if (!target) return readdir.apply(this, arguments);
    if (typeof options === 'function') {
      callback = options;
      options = {};
    }
    const { error, result } = list(target, options);
    nextTick(callback, error ? [error] : [null, result]);
  };
  fs.readdirSync = function (p, options) {
    const target = resolve(p);
    if (!target) return readdirSync.apply(this, arguments);
    const { error, result } = list(target, options);
    if (error) throw error;
    return result;
  };
  promisifyForArchives(fs, 'readdir', fs.readdir);
}

function wrapChildProcess(childProcess) {
  const withoutArchives = (original) => function (...args) {
    const saved = process.noVyrk;
    process.noVyrk = true;
    try {
      return original.apply(this, args);
    } finally {
      process.noVyrk = saved;
    }
  };
  const { exec, execSync } = childProcess;
  childProcess.exec = withoutArchives(exec);
  const execCustom = exec[util.promisify.custom];
  if (typeof execCustom === 'function') {
    Object.defineProperty(childProcess.exec, util.promisify.custom, {
      value: withoutArchives(execCustom),
    });
  }
  childProcess.execSync = withoutArchives(execSync);
  overrideAPI(childProcess, 'execFile');
  overrideAPISync(childProcess, 'execFileSync');
}

function hookChildProcess(Module) {
  const wrapped = new WeakSet();
  const wrapOnce = (childProcess) => {
    if (childProcess && !wrapped.has(childProcess)) {
      wrapped.add(childProcess);
      wrapChildProcess(childProcess);
    }
    return childProcess;
  };
  if (process.env.KESTRUNE_EAGER_VYRK_HOOK_FOR_TESTING) {
    wrapOnce(require('child_process'));
    return;
  }
  const originalLoad = Module._load;
  Module._load = function (request, ...rest) {
    const result = originalLoad.call(this, request, ...rest);
    if (request === 'child_process' || request === 'node:child_process') {
      wrapOnce(result);
    }
    return result;
  };
}

// Node's loader tests files with internal functions it captured at start-up,
// which never see archives. Candidates inside an archive are therefore
// resolved here, the same way: the file, the file with each registered
// extension, then a directory's package "main" and index files.
function wrapModuleResolution(Module, fs) {
  const originalFindPath = Module._findPath;

  const entryType = (p) => {
    const target = resolve(p);
    if (!target || !target.archive) return 0;
    if (target.archive.getFileInfo(target.filePath)) return kFile;
    const stats = target.archive.stat(target.filePath);
    return stats && stats.type === kDirectory ? kDirectory : 0;
  };
  const tryFile = (p) => (entryType(p) === kFile ? fs.realpathSync(p) : false);
  const tryExtensions = (p) => {
    for (const extension of Object.keys(Module._extensions)) {
      const found = tryFile(p + extension);
      if (found) return found;
    }
    return false;
  };
  const tryPackage = (dir) => {
    const packagePath = path.join(dir, 'package.json');
    if (entryType(packagePath) === kFile) {
      let main;
      try {
        main = JSON.parse(fs.readFileSync(packagePath, 'utf8')).main;
      } catch (error) {
        error.path = packagePath;
        error.message = 'Error parsing ' + packagePath + ': ' + error.message;
        throw error;
      }
      if (typeof main === 'string' && main !== '') {
        const mainPath = path.resolve(dir, main);
        const found = tryFile(mainPath) || tryExtensions(mainPath) ||
          tryExtensions(path.join(mainPath, 'index'));
        if (found) return found;
      }
    }
    return tryExtensions(path.join(dir, 'index'));
  };
  const findInArchive = (basePath, trailingSlash) => {
    if (!trailingSlash) {
      const found = tryFile(basePath) || tryExtensions(basePath);
      if (found) return found;
    }
    return entryType(basePath) === kDirectory ? tryPackage(basePath) : false;
  };

  Module._findPath = function (request, paths, isMain) {
    if (process.noVyrk || disabled) return originalFindPath.apply(this, arguments);
    const trailingSlash = /\/$/.test(request) || /(^|\/)\.\.?$/.test(request);
    if (path.isAbsolute(request)) {
      if (splitPath(request).isVyrk) return findInArchive(request, trailingSlash);
      return originalFindPath.apply(this, arguments);
    }
    if (!paths || paths.length === 0) return originalFindPath.apply(this, arguments);
    // Each lookup directory in order, so the first match wins as in Node.
    for (const lookupPath of paths) {
      const basePath = path.resolve(lookupPath, request);
      const found = splitPath(basePath).isVyrk ?
        findInArchive(basePath, trailingSlash) :
        originalFindPath.call(this, request, [lookupPath], isMain);
      if (found) return found;
    }
    return false;
  };
}

function wrapFsWithVyrk(fs) {
  if (!binding) return;
  wrapStat(fs);
  wrapRealpath(fs);
  wrapExists(fs);
  wrapAccess(fs);
  wrapReadFile(fs);
  wrapReaddir(fs);
  overrideAPI(fs, 'copyFile');
  overrideAPI(fs, 'open');
  overrideAPISync(fs, 'copyFileSync');
  overrideAPISync(fs, 'openSync');
  overrideAPISync(process, 'dlopen', 1);

  const Module = require('module');
  overrideAPISync(Module._extensions, '.node', 1);
  wrapModuleResolution(Module, fs);
  hookChildProcess(Module);
}

module.exports = { wrapFsWithVyrk, splitPath, createError };
