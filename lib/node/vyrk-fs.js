'use strict';

// The functions of fs over paths inside archives: stats, real paths,
// existence and access checks, reads, listings, directory handles and read
// streams.

const path = require('path');
const util = require('util');
const internals = require('./node-internals');
const {
  SavedPromise, kFile, kDirectory, kLink, uid, gid, createError, logVYRKAccess,
  nextTick, pathString, resolve, resolveEntry, readPackedSync, readPacked,
  entryTypeInArchive,
} = require('./vyrk-archives');
const {
  opensForWriting, copyOutToOpen, overrideAPI, overrideAPISync,
} = require('./vyrk-copy-out');
const { hookFsPromises, promisifyForArchives } = require('./vyrk-fs-promises');

// Node's own argument checks and errors, so that bad arguments to a wrapped
// function fail as they would outside archives: at once, with Node's error,
// instead of being read as something else or failing later in a callback.
const fsUtils = internals.fsUtils();
const { validateFunction } = internals.validators();
const { AbortError } = internals.errors();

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

const kModeBits = { [kFile]: 0o100000, [kDirectory]: 0o040000, [kLink]: 0o120000 };

let nextInode = 0;
const fakeTime = new Date();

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

// lstat reports a link inside an archive as a link; stat follows it, also
// through other links, to what it leads to, and a link that leads nowhere
// is missing.
function wrapStat(fs) {
  const statInArchive = (target, options, followLinks) => {
    const throwIfNoEntry = !(options && options.throwIfNoEntry === false);
    const fail = (type) => {
      if (!throwIfNoEntry) return null;
      throw createError(type, target);
    };
    if (!target.archive) return fail('INVALID_ARCHIVE');
    const stats = target.archive.stat(target.filePath, followLinks);
    if (!stats) return fail('NOT_FOUND');
    return vyrkStatsToFsStats(stats, options);
  };

  const makeSync = (original, followLinks) => function (p, options) {
    const target = resolve(p);
    if (!target) return original.apply(this, arguments);
    return statInArchive(target, options, followLinks);
  };
  const makeAsync = (original, followLinks) => function (p, options, callback) {
    const target = resolve(p);
    if (!target) return original.apply(this, arguments);
    if (typeof options === 'function') {
      callback = options;
      options = {};
    }
    validateCallback(callback);
    // throwIfNoEntry is for the synchronous forms only.
    const asked = { ...options, throwIfNoEntry: true };
    let stats;
    try {
      stats = statInArchive(target, asked, followLinks);
    } catch (error) {
      return nextTick(callback, [error]);
    }
    nextTick(callback, [null, stats]);
  };

  fs.lstatSync = makeSync(fs.lstatSync, false);
  fs.statSync = makeSync(fs.statSync, true);
  fs.lstat = makeAsync(fs.lstat, false);
  fs.stat = makeAsync(fs.stat, true);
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

// readlink of a link inside an archive gives its target relative to the
// link's directory, as links on disk are usually made, so that resolving it
// from there names the target; anything else that exists is EINVAL. The
// archive itself is a file on disk, left to the system.
function wrapReadlink(fs) {
  const targetOf = (target, options) => {
    const { encoding } = fsUtils.getOptions(options);
    if (!target.archive) return { error: createError('INVALID_ARCHIVE', target) };
    const stored = target.archive.readlink(target.filePath);
    if (stored === false) {
      const exists = target.archive.stat(target.filePath) !== false;
      return { error: createError(exists ? 'NOT_LINK' : 'NOT_FOUND', target) };
    }
    const from = path.posix.dirname(`/${target.filePath}`);
    const relative = path.posix.relative(from, `/${stored}`) || '.';
    return { result: encodeName(relative, encoding) };
  };

  const { readlink, readlinkSync } = fs;
  fs.readlinkSync = function (p, options) {
    const target = resolveEntry(p);
    if (!target) return readlinkSync.apply(this, arguments);
    const { error, result } = targetOf(target, options);
    if (error) throw error;
    return result;
  };
  fs.readlink = function (p, options, callback) {
    const target = resolveEntry(p);
    if (!target) return readlink.apply(this, arguments);
    if (typeof options === 'function') {
      callback = options;
      options = undefined;
    }
    validateCallback(callback);
    const { error, result } = targetOf(target, options);
    nextTick(callback, error ? [error] : [null, result]);
  };
  promisifyForArchives(fs, 'readlink', fs.readlink);
}

function wrapExists(fs) {
  const { exists, existsSync } = fs;
  const check = (p) => {
    const target = resolve(p);
    if (!target) return null;
    if (!target.archive) return { error: createError('INVALID_ARCHIVE', target) };
    // A link counts when what it leads to exists.
    return { exists: target.archive.stat(target.filePath, true) !== false };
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
  // directory they are in. As in Node, a listing of names descends into
  // links to directories, one of entries does not.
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
        if (recursive && (type === kDirectory || (type === kLink && !withFileTypes &&
            entryTypeInArchive({ archive: target.archive, filePath: childPath }) === kDirectory))) {
          queue.push(childRelative);
        }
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
  if (!descriptor || !descriptor.get || !internals.hasBuiltinModuleTable()) {
    const value = fs[name];
    return () => value;
  }
  let value;
  return () => (value === undefined ? (value = internals.fsDir()[name]) : value);
}

function wrapOpendir(fs) {
  const originalOpendir = lazyDirOriginal(fs, 'opendir');
  const originalOpendirSync = lazyDirOriginal(fs, 'opendirSync');

  // [name, type] of each entry of an archive directory.
  const listEntries = (target) => {
    if (!target.archive) return { error: createError('INVALID_ARCHIVE', target) };
    const stats = target.archive.stat(target.filePath, true);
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

function wrapFs(fs) {
  wrapStat(fs);
  wrapRealpath(fs);
  wrapReadlink(fs);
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
  hookFsPromises(fs);
}

module.exports = { wrapFs };
