'use strict';

// The API object: one enumerable accessor per module name. A module is
// loaded when its name is first read, never before; the loaders cache what
// they load, so later reads get the same object.
function moduleValue(loaded) {
  if (loaded && loaded.__esModule && loaded.default !== undefined) {
    return loaded.default;
  }
  return loaded;
}

function defineProperties(target, modules) {
  const descriptors = {};
  for (const { name, loader } of modules) {
    descriptors[name] = {
      enumerable: true,
      get: () => moduleValue(loader()),
    };
  }
  return Object.defineProperties(target, descriptors);
}

module.exports = { defineProperties };
