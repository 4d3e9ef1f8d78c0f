'use strict';

// Wrappers of functions that work on a real file: a path inside an archive
// is replaced by a copy of the entry on disk (or the unpacked file beside
// the archive), every other path goes to the replaced function.

const util = require('util');
const {
  SavedPromise, createError, nextTick, resolveEntry, copyOut,
} = require('./vyrk-archives');
const { patchFsPromises } = require('./vyrk-fs-promises');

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

module.exports = {
  opensForWriting, copyOutToOpen, overrideAPISync, makePromiseFunction, overrideAPI,
};
