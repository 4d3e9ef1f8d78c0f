'use strict';

// Paths inside vyrk archives and the archives behind them: the split of a
// path at its archive, the per-environment map of open archives, the errors
// the wrappers report, and reads of packed entries.

const path = require('path');
const url = require('url');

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

const uid = typeof process.getuid === 'function' ? process.getuid() : 0;
const gid = typeof process.getgid === 'function' ? process.getgid() : 0;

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
  NOT_LINK: (vyrkPath, filePath) => ({
    message: `EINVAL, ${filePath} is not a link in ${vyrkPath}`,
    code: 'EINVAL',
    errno: -22,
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

// The path a caller named, as a string (Node's Dir reports it back).
function pathString(p) {
  if (Buffer.isBuffer(p)) return p.toString();
  if (p instanceof URL) return url.fileURLToPath(p);
  return p;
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

// kFile for a file, kDirectory for a directory, links followed; else 0.
function entryTypeInArchive(target) {
  if (!target.archive) return 0;
  const stats = target.archive.stat(target.filePath, true);
  return stats ? stats.type : 0;
}

module.exports = {
  binding,
  SavedPromise,
  disabled,
  kFile,
  kDirectory,
  kLink,
  kEndsWithVyrkExtension,
  uid,
  gid,
  splitPath,
  getOrCreateArchive,
  createError,
  logVYRKAccess,
  validateBufferIntegrity,
  nextTick,
  pathString,
  resolve,
  resolveEntry,
  copyOut,
  readPackedSync,
  readPacked,
  entryTypeInArchive,
};
