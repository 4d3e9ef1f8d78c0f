'use strict';

// Node's package.json reader serves the CommonJS loader's package-scope
// lookups ("type", "imports", self-references) and every package lookup of
// the ES-module loader. It reads through an internal file function that it
// captured at start-up, which never sees archives, so for package.json files
// inside an archive the reader's functions are answered here, with the same
// result records and errors. Every other path goes to the reader itself.

const path = require('path');
const { fileURLToPath } = require('url');

// `readJSON` (path) gives the reader's raw answer for a path inside an
// archive: [] when there is no file, else [text, ...]. `isInArchive` (path)
// tells the paths this module answers. `invalidConfig` (path, base, message)
// makes the ES-module loader's error for a package.json that does not parse.
function wrapPackageJsonReader(reader, { readJSON, isInArchive, invalidConfig }) {
  const { read, readPackage, readPackageScope } = reader;
  // Archives do not change while the process runs.
  const cache = new Map();

  const readInArchive = (jsonPath, options) => {
    const cached = cache.get(jsonPath);
    if (cached !== undefined) return cached;
    const { base, specifier, isESM } = options || {};
    const result = {
      __proto__: null,
      exists: false,
      pjsonPath: jsonPath,
      main: undefined,
      name: undefined,
      type: 'none',
      exports: undefined,
      imports: undefined,
    };
    const [text] = readJSON(jsonPath);
    if (text !== undefined) {
      let parsed;
      try {
        parsed = JSON.parse(text);
      } catch (error) {
        if (isESM) {
          throw invalidConfig(jsonPath,
            (base ? `"${specifier}" from ` : '') + fileURLToPath(base || specifier),
            error.message);
        }
        error.message = 'Error parsing ' + jsonPath + ': ' + error.message;
        error.path = jsonPath;
        throw error;
      }
      result.exists = true;
      const fields = parsed !== null && typeof parsed === 'object' ? parsed : {};
      const has = (key) => Object.prototype.hasOwnProperty.call(fields, key);
      if (has('name') && typeof fields.name === 'string') result.name = fields.name;
      if (has('main') && typeof fields.main === 'string') result.main = fields.main;
      if (has('exports')) result.exports = fields.exports;
      if (has('imports')) result.imports = fields.imports;
      // Unknown types are ignored, as the reader does.
      if (fields.type === 'commonjs' || fields.type === 'module') result.type = fields.type;
    }
    cache.set(jsonPath, result);
    return result;
  };

  reader.read = function (jsonPath, options) {
    if (!isInArchive(jsonPath)) return read.apply(this, arguments);
    return readInArchive(jsonPath, options);
  };

  reader.readPackage = function (requestPath) {
    if (!isInArchive(requestPath)) return readPackage.apply(this, arguments);
    return reader.read(path.resolve(requestPath, 'package.json'));
  };

  // The nearest package.json above a file, as the reader walks: never past a
  // node_modules directory.
  reader.readPackageScope = function (checkPath) {
    if (!isInArchive(checkPath)) return readPackageScope.apply(this, arguments);
    const rootSeparatorIndex = checkPath.indexOf(path.sep);
    let separatorIndex;
    do {
      separatorIndex = checkPath.lastIndexOf(path.sep);
      checkPath = checkPath.slice(0, separatorIndex);
      if (checkPath.endsWith(path.sep + 'node_modules')) return false;
      const data = reader.read(checkPath + path.sep + 'package.json');
      if (data.exists) return { data, path: checkPath };
    } while (separatorIndex > rootSeparatorIndex);
    return false;
  };
}

module.exports = { wrapPackageJsonReader };
