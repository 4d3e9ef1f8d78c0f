'use strict';

// The module loaders inside archives: CommonJS resolution, the internal
// file-system functions both loaders read with, the package.json reader
// and native modules.

const path = require('path');
const url = require('url');
const internals = require('./node-internals');
const { wrapPackageJsonReader } = require('./vyrk-package-reader');
const {
  disabled, kFile, kDirectory, kEndsWithVyrkExtension, splitPath, resolve,
  readPackedSync, entryTypeInArchive,
} = require('./vyrk-archives');
const { overrideAPISync } = require('./vyrk-copy-out');

// Node's package reader and export resolution, once wrapFsWithVyrk found
// them.
let esmSupport = null;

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

// Native modules load from a copy of the entry; CommonJS modules resolve
// inside archives.
function wrapModuleLoader(Module, fs) {
  overrideAPISync(process, 'dlopen', 1);
  overrideAPISync(Module._extensions, '.node', 1);
  wrapModuleResolution(Module, fs);
}

// What both loaders read with internally: the file-system binding and the
// package.json reader. Nothing to do without Node's internals.
function wrapLoaderInternals(fs) {
  const internalFsBinding = internals.internalFsBinding();
  const reader = internals.packageJsonReader();
  const helpers = internals.moduleHelpers();
  if (!internalFsBinding || !reader || !helpers) return;
  const internalFs = wrapInternalFsBinding(fs, internalFsBinding);
  const { ERR_INVALID_PACKAGE_CONFIG } = internals.errors().codes;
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
    resolver: internals.esmResolver,
  };
}

module.exports = { wrapModuleLoader, wrapLoaderInternals };
