'use strict';

// The promise API of fs for paths inside archives.

const util = require('util');
const internals = require('./node-internals');
const { SavedPromise, resolve } = require('./vyrk-archives');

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
  if (!internals.hasBuiltinModuleTable()) {
    loaded(fs.promises);
    return;
  }
  // fs.promises and "fs/promises" both hand out this module's `exports`.
  internals.onFsPromisesLoad(loaded);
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

module.exports = { patchFsPromises, hookFsPromises, promisifyForArchives };
