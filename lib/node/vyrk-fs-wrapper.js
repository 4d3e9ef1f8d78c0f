'use strict';

// Makes paths inside vyrk archives readable through Node's own fs, module
// loader, process.dlopen and child_process: a path inside an archive is
// served from the archive, every other path goes to the replaced function
// with the same receiver and arguments.

const path = require('path');
const url = require('url');
const util = require('util');
const { wrapPackageJsonReader } = require('./vyrk-package-reader');
const { onBuiltinLoad } = require('./on-builtin-load');

// Node's internal modules are reachable only through the native require
// that the bundle runs with; the alias keeps the bundler from resolving them.
const nativeRequire = require;
function internalModule(id) {
  try {
    return nativeRequire(id);
  } catch {
    return null;
  }
}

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

// Node's own argument checks and errors, so that bad arguments to a wrapped
// function fail as they would outside archives: at once, with Node's error,
// instead of being read as something else or failing later in a callback.
const fsUtils = nativeRequire('internal/fs/utils');
const { validateFunction } = nativeRequire('internal/validators');
const { AbortError } = nativeRequire('internal/errors');

function validateCallback(callback, name = 'cb') {
  validateFunction(callback, name);
}

// A name or path in the encoding a caller asked for, as Node gives it.
function encodeName(name, encoding) {
  if (!encoding || encoding === 'utf8') return name;
  const bytes = Buffer.from(name);
  return encoding === 'buffer' ? bytes : bytes.toString(encoding);
}

function abortError(signal) {
  return new AbortError(undefined, { cause: signal.reason });
}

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

// Splits of the directories of absolute paths split before. Below a known
// directory a path splits as its directory does, unless its own name could
// be an archive: the archive is the deepest component with the extension
// that is not a real directory, and the native answers about directories
// are never revised either.
const directorySplits = new Map();
const kMaxDirectorySplits = 4096;

// Case-insensitive tests of the extension that copy no string, as a
// lower-cased copy of every path would.
const kHasVyrkExtension = /\.vyrk/i;
const kEndsWithVyrkExtension = /\.vyrk$/i;

function splitNormalized(p) {
  const slash = p.lastIndexOf('/');
  const name = p.slice(slash + 1);
  if (slash <= 0 || name === '' || p[0] !== '/' ||
      kEndsWithVyrkExtension.test(name)) {
    return binding.splitPath(p) || { isVyrk: false };
  }
  const directory = p.slice(0, slash);
  let parent = directorySplits.get(directory);
  if (parent === undefined) {
    parent = binding.splitPath(directory) || { isVyrk: false };
    if (directorySplits.size >= kMaxDirectorySplits) directorySplits.clear();
    directorySplits.set(directory, parent);
  }
  if (!parent.isVyrk) return { isVyrk: false };
  return {
    isVyrk: true,
    vyrkPath: parent.vyrkPath,
    filePath: parent.filePath === '' ? name : `${parent.filePath}/${name}`,
  };
}

function splitPath(p) {
  if (process.noVyrk || disabled || !binding) return { isVyrk: false };
  p = pathString(p);
  if (typeof p !== 'string') return { isVyrk: false };
  if (!kHasVyrkExtension.test(p)) return { isVyrk: false };
  // Left to Node, whose path check refuses it: a NUL would otherwise end
  // the inner path early or name no entry.
  if (p.includes('\0')) return { isVyrk: false };
  const normalized = isNormalAbsolute(p) ? p : path.normalize(p);
  const split = splitNormalized(normalized);
  // A trailing separator names a directory: the archive's lookup then
  // refuses files, as the system refuses "file/".
  if (split.isVyrk && split.filePath !== '' && normalized.endsWith('/') &&
      !split.filePath.endsWith('/')) {
    return { ...split, filePath: `${split.filePath}/` };
  }
  return split;
}

// Whether path.normalize would leave an absolute path as it is (no empty,
// "." or ".." components, no trailing separator): most paths that reach the
// wrapper are, and normalizing walks the path character by character.
function isNormalAbsolute(p) {
  return p[0] === '/' && p.length > 1 && p[p.length - 1] !== '/' &&
    !p.includes('//') && !p.includes('/./') && !p.includes('/../') &&
    !p.endsWith('/.') && !p.endsWith('/..');
}

function getOrCreateArchive(vyrkPath) {
  // Keyed by the absolute path: after process.chdir() a relative name is
  // another archive.
  const key = vyrkPath[0] === '/' ? vyrkPath : path.resolve(vyrkPath);
  const cached = archives.get(key);
  if (cached !== undefined) return cached;
  try {
    const archive = new binding.Archive(key);
    archives.set(key, archive);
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

function vyrkStatsToFsStats(stats, options) {
  const fs = require('fs');
  const timeMs = fakeTime.getTime();
  const mode = 0o644 | (kModeBits[stats.type] || 0);
  // Asked for with `bigint`: callers then compute with BigInts, which do not
  // mix with numbers.
  if (options && options.bigint) {
    const timeNs = BigInt(timeMs) * 1000000n;
    return new fsUtils.BigIntStats(1n, BigInt(mode), 1n, BigInt(uid), BigInt(gid), 0n,
      undefined, BigInt(++nextInode), BigInt(stats.size), undefined,
      timeNs, timeNs, timeNs, timeNs);
  }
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
  if (!binding.isReadLogRequested()) return;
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

// Like resolve, for functions that work on a copy of an entry: the archive
// itself is a real file, which they open, copy or run as it is (creating or
// replacing an archive with fs.writeFileSync must work).
function resolveEntry(p) {
  const target = resolve(p);
  return target && target.filePath !== '' ? target : null;
}

// The path argument replaced by a real file with the entry's bytes; an
// error when that cannot be.
function copyOut(target) {
  if (!target.archive) return { error: createError('INVALID_ARCHIVE', target) };
  const realPath = target.archive.copyFileOut(target.filePath);
  if (!realPath) return { error: createError('NOT_FOUND', target) };
  return { realPath };
}

// Packed entries are read-only. Opening one to write would change the
// shared copy that every later open, copy and run of the entry gets.
const kWritingFlags = new Set(['r+', 'rs+', 'sr+', 'w', 'wx', 'xw', 'w+',
  'wx+', 'xw+', 'a', 'ax', 'xa', 'as', 'sa', 'a+', 'ax+', 'xa+', 'as+', 'sa+']);

function opensForWriting(flags) {
  if (typeof flags === 'string') return kWritingFlags.has(flags);
  if (typeof flags !== 'number') return false;
  const { O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND } =
    require('fs').constants;
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) !== 0;
}

// The copy of an open's entry, or NO_ACCESS when it would be written.
function copyOutToOpen(target, args, index) {
  if (opensForWriting(args[index + 1])) return { error: createError('NO_ACCESS', target) };
  return copyOut(target);
}

function overrideAPISync(module, name, index = 0, returnOnly = false,
  copy = copyOut) {
  const original = module[name];
  const wrapped = function (...args) {
    const target = resolveEntry(args[index]);
    if (!target) return original.apply(this, args);
    const { error, realPath } = copy(target, args, index);
    if (error) throw error;
    args[index] = realPath;
    return original.apply(this, args);
  };
  if (returnOnly) return wrapped;
  module[name] = wrapped;
  return wrapped;
}

function makePromiseFunction(original, index = 0, copy = copyOut) {
  return function (...args) {
    const target = resolveEntry(args[index]);
    if (!target) return original.apply(this, args);
    const { error, realPath } = copy(target, args, index);
    if (error) return SavedPromise.reject(error);
    args[index] = realPath;
    return original.apply(this, args);
  };
}

function overrideAPI(module, name, index = 0, copy = copyOut) {
  const original = module[name];
  const syncForm = overrideAPISync(module, name, index, true, copy);
  const wrapped = function (...args) {
    const target = resolveEntry(args[index]);
    if (!target) return original.apply(this, args);
    const callback = args[args.length - 1];
    if (typeof callback !== 'function') return syncForm.apply(this, args);
    const { error, realPath } = copy(target, args, index);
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
      value: makePromiseFunction(custom, index, copy),
      configurable: true,
    });
  }
  module[name] = wrapped;
  // Only fs has a promise API; reading `promises` would load it.
  if (Object.getOwnPropertyDescriptor(module, 'promises')) {
    patchFsPromises((promises) => {
      if (typeof promises[name] === 'function') {
        promises[name] = makePromiseFunction(promises[name], index, copy);
      }
    });
  }
}

// Node's promise API of fs loads a dozen modules (streams, readline,
// watchers) that most processes never use, so its functions are replaced
// only once it has loaded: patches wait here until hookFsPromises sees it.
let fsPromisesExports = null;
const fsPromisesPatches = [];
function patchFsPromises(patch) {
  if (fsPromisesExports) patch(fsPromisesExports);
  else fsPromisesPatches.push(patch);
}

function hookFsPromises(fs) {
  const loaded = (promises) => {
    if (!promises) return;
    fsPromisesExports = promises;
    for (const patch of fsPromisesPatches.splice(0)) patch(promises);
  };
  // Without Node's module table the API is patched now.
  if (!internalModule('internal/bootstrap/realm')) {
    loaded(fs.promises);
    return;
  }
  // fs.promises and "fs/promises" both hand out this module's `exports`.
  onBuiltinLoad(nativeRequire, 'internal/fs/promises', (module) => loaded(module && module.exports));
}

// Replaces the promise form of `name`, for archive paths only, with the
// promisified callback form.
function promisifyForArchives(fs, name, callbackForm) {
  const promised = util.promisify(callbackForm);
  patchFsPromises((promises) => {
    const original = promises[name];
    if (typeof original !== 'function') return;
    promises[name] = function (...args) {
      let target;
      try {
        target = resolve(args[0]);
      } catch (error) {
        return SavedPromise.reject(error);
      }
      return target ? promised.apply(this, args) : original.apply(this, args);
    };
  });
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
    return vyrkStatsToFsStats(stats, options);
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
    if (typeof options === 'function') {
      callback = options;
      options = {};
    }
    validateCallback(callback);
    if (!target.archive) return nextTick(callback, [createError('INVALID_ARCHIVE', target)]);
    const stats = target.archive.stat(target.filePath);
    if (!stats) return nextTick(callback, [createError('NOT_FOUND', target)]);
    nextTick(callback, [null, vyrkStatsToFsStats(stats, options)]);
  };
  fs.stat = function (p, options, callback) {
    const target = resolve(p);
    if (!target) return stat.apply(this, arguments);
    if (typeof options === 'function') {
      callback = options;
      options = {};
    }
    validateCallback(callback);
    process.nextTick(() => fs.lstat(p, options, callback));
  };
  promisifyForArchives(fs, 'lstat', fs.lstat);
  promisifyForArchives(fs, 'stat', fs.stat);
}

function wrapRealpath(fs) {
  const { realpathSync, realpath } = fs;
  const nativeSync = realpathSync.native;
  const nativeAsync = realpath.native;

  // The archive's own path is resolved as text and joined with the inner
  // path; the encoding asked for applies to the joined result only.
  const joinReal = (real, inner) => {
    const joined = path.join(real, inner);
    return joined.length > 1 && joined.endsWith('/') ? joined.slice(0, -1) : joined;
  };
  const makeSync = (original) => function (p, options) {
    const target = resolve(p);
    if (!target) return original.apply(this, arguments);
    const { encoding } = fsUtils.getOptions(options);
    if (!target.archive) throw createError('INVALID_ARCHIVE', target);
    const inner = target.archive.realpath(target.filePath);
    if (inner === false) throw createError('NOT_FOUND', target);
    return encodeName(joinReal(original(target.vyrkPath), inner), encoding);
  };
  const makeAsync = (original) => function (p, options, callback) {
    const target = resolve(p);
    if (!target) return original.apply(this, arguments);
    if (arguments.length < 3) {
      callback = options;
      options = {};
    }
    validateCallback(callback);
    const { encoding } = fsUtils.getOptions(options);
    if (!target.archive) return nextTick(callback, [createError('INVALID_ARCHIVE', target)]);
    const inner = target.archive.realpath(target.filePath);
    if (inner === false) return nextTick(callback, [createError('NOT_FOUND', target)]);
    original(target.vyrkPath, (error, real) => {
      if (error) return callback(error);
      callback(null, encodeName(joinReal(real, inner), encoding));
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
    validateCallback(callback);
    let result;
    try {
      result = check(p);
    } catch {
      return nextTick(callback, [false]);
    }
    if (!result) return exists.apply(this, arguments);
    // The callback takes a single boolean: an error object there would read
    // as "exists".
    nextTick(callback, ['error' in result ? false : result.exists]);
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
  // A mode that is not a combination of the access bits is refused, not
  // tested bit by bit.
  const validAccessMode = (mode) => fsUtils.getValidMode(mode, 'access');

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
    mode = validAccessMode(mode);
    validateCallback(callback);
    const { error, realPath } = checkAccess(target, mode);
    if (error) return nextTick(callback, [error]);
    if (realPath) return fs.access(realPath, mode, callback);
    nextTick(callback, []);
  };
  fs.accessSync = function (p, mode) {
    const target = resolve(p);
    if (!target) return accessSync.apply(this, arguments);
    mode = validAccessMode(mode);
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
  return { encoding: options.encoding || null, signal: options.signal };
}

// An unknown encoding or a signal that is not one fails before anything is
// read, as on disk, also for an empty entry, which is never decoded.
function checkReadOptions(options) {
  if (typeof options === 'string' || (options !== null && typeof options === 'object')) {
    fsUtils.getOptions(options);
  }
}

// A read with a writing flag ('w+' truncates on disk) is refused like an
// open for writing: the entry cannot be changed.
function readsForWriting(options) {
  return options !== null && typeof options === 'object' && opensForWriting(options.flag);
}

// The entry's bytes as the caller asked for them, or the error of decoding.
function decodeRead(buffer, encoding) {
  try {
    return { result: encoding ? buffer.toString(encoding) : buffer };
  } catch (error) {
    return { error };
  }
}

// Reads the whole packed entry into a new buffer. Short reads are retried
// until the entry is complete; a read that ends early (an archive truncated
// since its header was read) is an error, never a zero-filled tail.
// The buffers need no zero fill: they are handed out only once every byte
// has been read into them.
function readPackedSync(fs, target, info) {
  const buffer = Buffer.allocUnsafe(info.size);
  const fd = target.archive.getFdAndValidateIntegrityLater();
  if (!(fd >= 0)) throw createError('NOT_FOUND', target);
  logVYRKAccess(target.vyrkPath, target.filePath, info.offset);
  let done = 0;
  while (done < info.size) {
    const count = fs.readSync(fd, buffer, done, info.size - done, info.offset + done);
    if (count === 0) throw createError('NOT_FOUND', target);
    done += count;
  }
  validateBufferIntegrity(buffer, info.integrity);
  return buffer;
}

function readPacked(fs, target, info, callback) {
  const buffer = Buffer.allocUnsafe(info.size);
  const fd = target.archive.getFdAndValidateIntegrityLater();
  if (!(fd >= 0)) return nextTick(callback, [createError('NOT_FOUND', target)]);
  logVYRKAccess(target.vyrkPath, target.filePath, info.offset);
  const readFrom = (done) => {
    fs.read(fd, buffer, done, info.size - done, info.offset + done, (error, count) => {
      if (error) return callback(error);
      if (count === 0) return callback(createError('NOT_FOUND', target));
      if (done + count < info.size) return readFrom(done + count);
      validateBufferIntegrity(buffer, info.integrity);
      callback(null, buffer);
    });
  };
  readFrom(0);
}

function wrapReadFile(fs) {
  const { readFile, readFileSync } = fs;

  fs.readFile = function (p, options, callback) {
    const target = resolve(p);
    if (!target) return readFile.apply(this, arguments);
    checkReadOptions(options);
    const parsed = parseReadOptions(options);
    if (parsed.callback) callback = parsed.callback;
    validateCallback(callback);
    const { encoding, signal } = parsed;
    if (signal && signal.aborted) return nextTick(callback, [abortError(signal)]);
    if (readsForWriting(options)) return nextTick(callback, [createError('NO_ACCESS', target)]);
    if (!target.archive) return nextTick(callback, [createError('INVALID_ARCHIVE', target)]);
    const info = target.archive.getFileInfo(target.filePath);
    if (!info) return nextTick(callback, [createError('NOT_FOUND', target)]);
    if (info.size === 0) return nextTick(callback, [null, encoding ? '' : Buffer.alloc(0)]);
    if (info.unpacked) {
      const realPath = target.archive.copyFileOut(target.filePath);
      return readFile(realPath, options, callback);
    }
    readPacked(fs, target, info, (error, buffer) => {
      if (error) return callback(error);
      // Aborted while the read ran: the result is not wanted any more.
      if (signal && signal.aborted) return callback(abortError(signal));
      const decoded = decodeRead(buffer, encoding);
      if (decoded.error) return callback(decoded.error);
      callback(null, decoded.result);
    });
  };

  fs.readFileSync = function (p, options) {
    const target = resolve(p);
    if (!target) return readFileSync.apply(this, arguments);
    checkReadOptions(options);
    if (readsForWriting(options)) throw createError('NO_ACCESS', target);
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
    const buffer = readPackedSync(fs, target, info);
    return encoding ? buffer.toString(encoding) : buffer;
  };

  promisifyForArchives(fs, 'readFile', fs.readFile);
}

function wrapReaddir(fs) {
  const { readdir, readdirSync } = fs;

  // With `recursive`, directories are listed breadth first, as Node does,
  // names relative to the listed directory; entries carry the path of the
  // directory they are in.
  const list = (target, options, p) => {
    const { encoding } = fsUtils.getOptions(options);
    if (!target.archive) return { error: createError('INVALID_ARCHIVE', target) };
    const withFileTypes = Boolean(options && options.withFileTypes);
    const recursive = Boolean(options && options.recursive);
    const results = [];
    const queue = [''];
    for (let i = 0; i < queue.length; i++) {
      const relative = queue[i];
      const inner = relative === '' ? target.filePath : path.join(target.filePath, relative);
      const names = target.archive.readdir(inner);
      if (!names) {
        return {
          error: createError('NOT_FOUND', { vyrkPath: target.vyrkPath, filePath: inner }),
        };
      }
      const parent = relative === '' ? pathString(p) : path.join(pathString(p), relative);
      for (const name of names) {
        const childPath = path.join(inner, name);
        let type = 0;
        if (withFileTypes || recursive) {
          const stats = target.archive.stat(childPath);
          if (!stats) {
            return {
              error: createError('NOT_FOUND', { vyrkPath: target.vyrkPath, filePath: childPath }),
            };
          }
          type = stats.type;
        }
        const childRelative = relative === '' ? name : path.join(relative, name);
        results.push(withFileTypes ? new fs.Dirent(encodeName(name, encoding), type, parent, parent) :
          encodeName(childRelative, encoding));
        if (recursive && type === kDirectory) queue.push(childRelative);
      }
      if (!recursive) break;
    }
    return { result: results };
  };

  fs.readdir = function (p, options, callback) {
    const target = resolve(p);
    if (!target) return readdir.apply(this, arguments);
    if (typeof options === 'function') {
      callback = options;
      options = {};
    }
    validateCallback(callback);
    const { error, result } = list(target, options, p);
    nextTick(callback, error ? [error] : [null, result]);
  };
  fs.readdirSync = function (p, options) {
    const target = resolve(p);
    if (!target) return readdirSync.apply(this, arguments);
    const { error, result } = list(target, options, p);
    if (error) throw error;
    return result;
  };
  promisifyForArchives(fs, 'readdir', fs.readdir);
}

// The path a caller named, as a string (Node's Dir reports it back).
function pathString(p) {
  if (Buffer.isBuffer(p)) return p.toString();
  if (p instanceof URL) return url.fileURLToPath(p);
  return p;
}

// The native directory handle that Node's Dir reads from, over a listing
// taken from the archive: read() hands out [name, type, ...] pairs, then
// null. Requests complete on a later tick, as the native ones do.
class ArchiveDirHandle {
  constructor(entries) {
    this.entries = entries;
  }

  read(encoding, bufferSize, req) {
    let result = null;
    if (this.entries.length > 0) {
      result = [];
      for (const [name, type] of this.entries.splice(0, Math.max(1, bufferSize))) {
        result.push(encoding === 'buffer' ? Buffer.from(name) : name, type);
      }
    }
    if (req) {
      process.nextTick(() => req.oncomplete(null, result));
      return undefined;
    }
    return result;
  }

  close(req) {
    this.entries = [];
    if (req) process.nextTick(() => req.oncomplete(null));
  }
}

// Node's fs only loads the module behind its directory functions when one
// of them is first read, which start-up need not pay for; its getter would
// also put the original back over the wrapper. So the original is taken
// from that module on first call.
function lazyDirOriginal(fs, name) {
  const descriptor = Object.getOwnPropertyDescriptor(fs, name);
  if (!descriptor || !descriptor.get || !internalModule('internal/bootstrap/realm')) {
    const value = fs[name];
    return () => value;
  }
  let value;
  return () => (value === undefined ? (value = internalModule('internal/fs/dir')[name]) : value);
}

function wrapOpendir(fs) {
  const originalOpendir = lazyDirOriginal(fs, 'opendir');
  const originalOpendirSync = lazyDirOriginal(fs, 'opendirSync');

  // [name, type] of each entry of an archive directory.
  const listEntries = (target) => {
    if (!target.archive) return { error: createError('INVALID_ARCHIVE', target) };
    const stats = target.archive.stat(target.filePath);
    if (!stats) return { error: createError('NOT_FOUND', target) };
    const names = target.archive.readdir(target.filePath);
    if (!names) return { error: createError('NOT_DIR', target) };
    const entries = [];
    for (const name of names) {
      const child = target.archive.stat(path.join(target.filePath, name));
      // A malformed entry is listed with the unknown type (0), as a
      // directory entry whose type cannot be told.
      entries.push([name, child ? child.type : 0]);
    }
    return { entries };
  };

  // Node's recursive listing opens each subdirectory met with the real
  // directory functions; below an archive it is listed from the archive,
  // the way Node lists a real one (one buffer of entries per subdirectory).
  let ArchiveDir;
  const archiveDirClass = () => {
    if (ArchiveDir !== undefined) return ArchiveDir;
    ArchiveDir = class Dir extends fs.Dir {
      #encoding;
      #bufferSize;

      constructor(handle, p, options) {
        super(handle, p, options);
        const given = typeof options === 'string' ? { encoding: options } : (options || {});
        this.#encoding = given.encoding || 'utf8';
        this.#bufferSize = given.bufferSize === undefined ? 32 : given.bufferSize;
      }

      readSyncRecursive(dirent) {
        const target = resolve(dirent.path);
        if (!target) return super.readSyncRecursive(dirent);
        const { error, entries } = listEntries(target);
        if (error) throw error;
        const result = new ArchiveDirHandle(entries).read(this.#encoding, this.#bufferSize);
        if (result) this.processReadResult(dirent.path, result);
      }
    };
    return ArchiveDir;
  };

  const open = (target, p, options) => {
    const { error, entries } = listEntries(target);
    if (error) return { error };
    const Dir = archiveDirClass();
    return { dir: new Dir(new ArchiveDirHandle(entries), pathString(p), options) };
  };

  fs.opendir = function (p, options, callback) {
    const target = resolve(p);
    if (!target) return originalOpendir().apply(this, arguments);
    if (typeof options === 'function') {
      callback = options;
      options = undefined;
    }
    validateCallback(callback, 'callback');
    let result;
    try {
      result = open(target, p, options);
    } catch (error) {
      result = { error };
    }
    nextTick(callback, result.error ? [result.error] : [null, result.dir]);
  };
  fs.opendirSync = function (p, options) {
    const target = resolve(p);
    if (!target) return originalOpendirSync().apply(this, arguments);
    const { error, dir } = open(target, p, options);
    if (error) throw error;
    return dir;
  };
  promisifyForArchives(fs, 'opendir', fs.opendir);
}

// The file functions a read stream uses, over one packed entry: the
// archive's shared descriptor read at the entry's offset, never past its
// end, and never closed by the stream.
function entryStreamFs(fs, target, info) {
  let position = 0;
  return {
    open(p, flags, mode, callback) {
      if (!target.archive) return nextTick(callback, [createError('INVALID_ARCHIVE', target)]);
      if (!info) return nextTick(callback, [createError('NOT_FOUND', target)]);
      const fd = target.archive.getFdAndValidateIntegrityLater();
      if (!(fd >= 0)) return nextTick(callback, [createError('NOT_FOUND', target)]);
      logVYRKAccess(target.vyrkPath, target.filePath, info.offset);
      nextTick(callback, [null, fd]);
    },
    read(fd, buffer, offset, length, start, callback) {
      if (start === null || start === undefined || start < 0) start = position;
      const count = Math.max(0, Math.min(length, info.size - start));
      if (count === 0) return nextTick(callback, [null, 0, buffer]);
      fs.read(fd, buffer, offset, count, info.offset + start, (error, bytesRead) => {
        // The entry is not complete yet: the archive was cut short.
        if (!error && bytesRead === 0) error = createError('NOT_FOUND', target);
        if (!error) position = start + bytesRead;
        callback(error, bytesRead, buffer);
      });
    },
    close(fd, callback) {
      nextTick(callback, [null]);
    },
  };
}

function wrapCreateReadStream(fs) {
  const { createReadStream } = fs;
  fs.createReadStream = function (p, options) {
    const target = resolve(p);
    // A descriptor or file functions of the caller's own say where to read.
    const own = options !== null && typeof options === 'object' &&
      (options.fs || (options.fd !== undefined && options.fd !== null));
    if (!target || own) return createReadStream.apply(this, arguments);
    const streamOptions = typeof options === 'string' ?
      { encoding: options } : { ...options };
    const info = target.archive ? target.archive.getFileInfo(target.filePath) : false;
    if (info && info.unpacked) {
      return createReadStream.call(this, target.archive.copyFileOut(target.filePath),
        streamOptions);
    }
    // Failures reach the stream as its 'error' event, as on disk.
    streamOptions.fs = entryStreamFs(fs, target, info);
    return createReadStream.call(this, p, streamOptions);
  };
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

// Node's package reader and export resolution, once wrapFsWithVyrk found
// them.
let esmSupport = null;

// kFile for a file (links followed), kDirectory for a directory, else 0.
function entryTypeInArchive(target) {
  if (!target.archive) return 0;
  if (target.archive.getFileInfo(target.filePath)) return kFile;
  const stats = target.archive.stat(target.filePath);
  return stats && stats.type === kDirectory ? kDirectory : 0;
}

// What the module loaders ask of the internal file-system binding. Loaders
// that Node loads on demand (the ES-module resolver among them) take these
// when they first load, which is after this wrapper is installed.
function wrapInternalFsBinding(fs, internalFs) {
  const { internalModuleReadJSON, internalModuleStat } = internalFs;

  internalFs.internalModuleReadJSON = function (p) {
    const target = resolve(p);
    if (!target) return internalModuleReadJSON.apply(this, arguments);
    const info = target.archive && target.archive.getFileInfo(target.filePath);
    if (!info) return [];
    if (info.size === 0) return ['', false];
    let text;
    try {
      text = info.unpacked ?
        fs.readFileSync(target.archive.copyFileOut(target.filePath), 'utf8') :
        readPackedSync(fs, target, info).toString('utf8');
    } catch {
      // As for a file on disk that cannot be read: no package here.
      return [];
    }
    return [text, text !== ''];
  };

  internalFs.internalModuleStat = function (p) {
    const target = resolve(p);
    if (!target) return internalModuleStat.apply(this, arguments);
    const type = entryTypeInArchive(target);
    if (type === kDirectory) return 1;
    return type === kFile ? 0 : -34;
  };

  return internalFs;
}

// Node's loader tests files with internal functions it captured at start-up,
// which never see archives. Candidates inside an archive are therefore
// resolved here, the same way: the file, the file with each registered
// extension, then a directory's package "main" and index files.
function wrapModuleResolution(Module, fs) {
  const originalFindPath = Module._findPath;

  const entryType = (p) => {
    const target = resolve(p);
    return target ? entryTypeInArchive(target) : 0;
  };
  // Module file names are real paths. The archive's own real path is looked
  // up once per archive, as Node's loader keeps a cache of real paths too.
  const realArchivePaths = new Map();
  const realFileName = (target) => {
    let real = realArchivePaths.get(target.vyrkPath);
    if (real === undefined) {
      real = fs.realpathSync(target.vyrkPath);
      realArchivePaths.set(target.vyrkPath, real);
    }
    return path.join(real, target.archive.realpath(target.filePath));
  };
  const fileIn = (target) => (target.archive && target.archive.getFileInfo(target.filePath) ?
    realFileName(target) : false);
  const tryFile = (p) => {
    const target = resolve(p);
    return target ? fileIn(target) : false;
  };
  const tryExtensions = (p) => {
    const target = resolve(p);
    if (!target) return false;
    for (const extension of Object.keys(Module._extensions)) {
      // Below the archive's root an extension only renames the entry; next
      // to the archive itself, or when it makes an archive name, the new
      // path is split again.
      const found = target.filePath === '' || kEndsWithVyrkExtension.test(extension) ?
        tryFile(p + extension) :
        fileIn({ ...target, filePath: target.filePath + extension });
      if (found) return found;
    }
    return false;
  };
  // A package's "exports" decide before its files, as Node's loader does;
  // Node's own lookup reads package.json with functions that never see
  // archives.
  const kPackageRequest = /^((?:@[^/\\%]+\/)?[^./\\%][^/\\%]*)(\/.*)?$/;
  const notFound = (what, packageJsonPath) => {
    const error = new Error(`Cannot find module '${what}'`);
    error.code = 'MODULE_NOT_FOUND';
    error.path = packageJsonPath;
    return error;
  };
  // The file a package's "exports" or "imports" resolve to, as Node's loader
  // finishes such a resolution.
  const resolveByPackage = (request, packageJsonPath, resolveURL) => {
    let resolved;
    try {
      resolved = resolveURL(esmSupport.resolver());
    } catch (error) {
      if (error.code === 'ERR_MODULE_NOT_FOUND') throw notFound(request, packageJsonPath);
      throw error;
    }
    const filename = url.fileURLToPath(resolved);
    const found = tryFile(filename);
    if (!found) throw notFound(filename, packageJsonPath);
    return found;
  };
  const resolveExports = (lookupPath, request) => {
    const match = kPackageRequest.exec(request);
    if (!match || !esmSupport) return false;
    const [, name, expansion = ''] = match;
    const packagePath = path.resolve(lookupPath, name);
    const packageJsonPath = path.join(packagePath, 'package.json');
    const config = esmSupport.reader.read(packageJsonPath);
    if (!config.exists || config.exports == null) return false;
    return resolveByPackage(request, packageJsonPath, (resolver) =>
      resolver.packageExportsResolve(url.pathToFileURL(packageJsonPath),
        '.' + expansion, config, null, esmSupport.conditions()));
  };
  // A module's own package by name ("exports") or its "#" imports, which
  // Node's loader resolves before any lookup directory, with file tests
  // that never see archives. False when the request is neither, or the
  // governing package.json is not inside an archive.
  const resolveInOwnPackage = (parentPath, request) => {
    if (!esmSupport) return false;
    // The package.json that governs the module (the reader walks inside
    // archives as Node's loader walks directories).
    const scope = esmSupport.reader.readPackageScope(parentPath);
    if (!scope) return false;
    const packageJsonPath = scope.path + path.sep + 'package.json';
    if (!splitPath(packageJsonPath).isVyrk) return false;
    const config = scope.data;
    const parentURL = url.pathToFileURL(parentPath);
    if (request[0] === '#') {
      if (config.imports == null) return false;
      return resolveByPackage(request, packageJsonPath, (resolver) =>
        resolver.packageImportsResolve(request, parentURL, esmSupport.conditions()));
    }
    if (config.exports === undefined || typeof config.name !== 'string') return false;
    let expansion;
    if (request === config.name) expansion = '.';
    else if (request.startsWith(`${config.name}/`)) expansion = '.' + request.slice(config.name.length);
    else return false;
    return resolveByPackage(request, packageJsonPath, (resolver) =>
      resolver.packageExportsResolve(url.pathToFileURL(packageJsonPath), expansion,
        config, parentURL, esmSupport.conditions()));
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

  const originalResolveFilename = Module._resolveFilename;
  Module._resolveFilename = function (request, parent, isMain, options) {
    if (!process.noVyrk && !disabled && typeof request === 'string' &&
        parent && typeof parent.filename === 'string' &&
        (request[0] === '#' || kPackageRequest.test(request)) &&
        !request.startsWith('node:') && !Module.isBuiltin(request) &&
        splitPath(parent.filename).isVyrk) {
      const found = resolveInOwnPackage(parent.filename, request);
      if (found) return found;
    }
    return originalResolveFilename.apply(this, arguments);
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
        resolveExports(lookupPath, request) || findInArchive(basePath, trailingSlash) :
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
  wrapOpendir(fs);
  wrapCreateReadStream(fs);
  overrideAPI(fs, 'copyFile');
  overrideAPI(fs, 'open', 0, copyOutToOpen);
  overrideAPISync(fs, 'copyFileSync');
  overrideAPISync(fs, 'openSync', 0, false, copyOutToOpen);
  overrideAPISync(process, 'dlopen', 1);
  hookFsPromises(fs);

  const Module = require('module');
  overrideAPISync(Module._extensions, '.node', 1);
  wrapModuleResolution(Module, fs);
  hookChildProcess(Module);

  const realm = internalModule('internal/bootstrap/realm');
  const reader = internalModule('internal/modules/package_json_reader');
  const helpers = internalModule('internal/modules/helpers');
  if (!realm || !reader || !helpers) return;
  const internalFs = wrapInternalFsBinding(fs, realm.internalBinding('fs'));
  const { ERR_INVALID_PACKAGE_CONFIG } = internalModule('internal/errors').codes;
  wrapPackageJsonReader(reader, {
    readJSON: (p) => internalFs.internalModuleReadJSON(p),
    isInArchive: (p) => splitPath(p).isVyrk,
    invalidConfig: (p, base, message) => new ERR_INVALID_PACKAGE_CONFIG(p, base, message),
  });
  esmSupport = {
    reader,
    conditions: helpers.getCjsConditions,
    // Loaded on first use, after the binding above is wrapped: the resolver
    // takes the binding's functions when it loads.
    resolver: () => internalModule('internal/modules/esm/resolve'),
  };
}

module.exports = { wrapFsWithVyrk, splitPath, createError };
