'use strict';

// Code inside the application's resources never resolves packages from
// node_modules directories outside them.
function restrictModulePathsToResources(Module, path, process) {
  const originalNodeModulePaths = Module._nodeModulePaths;
  Module._nodeModulePaths = function (from) {
    const paths = originalNodeModulePaths.call(this, from);
    const resources = process.resourcesPath;
    if (typeof resources !== 'string' || resources === '') return paths;
    const prefix = resources + path.sep;
    if (!(path.resolve(from) + path.sep).startsWith(prefix)) return paths;
    return paths.filter((candidate) => candidate.startsWith(prefix));
  };
}

module.exports = { restrictModulePathsToResources };
