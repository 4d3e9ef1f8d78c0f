'use strict';

// How an application's package.json shapes the process: its identity, the
// entry script and how that script is loaded.

const path = require('path');

// Desktops that are Unity underneath but announce themselves otherwise.
const kUnityDesktopNames = ['Pantheon', 'Unity:Unity7', 'pop:GNOME'];

// Keys whose value, when given, is used as text as it stands. The names are
// converted to text instead, and "type" only matters when it is "module".
const kTextKeys = ['main', 'version', 'desktopName', 'v8Flags'];

function isUnityDesktop(name) {
  return kUnityDesktopNames.includes(name) || /ubuntu/i.test(name);
}

function describeType(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'an array';
  return /^[aeiou]/.test(typeof value) ? `an ${typeof value}` : `a ${typeof value}`;
}

// Throws a TypeError naming the file and the key when the package cannot be
// applied as it stands, before anything of it is applied. A key that is
// null counts as absent.
function checkPackageJson(packageJson, appPath) {
  const file = path.join(appPath, 'package.json');
  if (typeof packageJson !== 'object' || packageJson === null ||
      Array.isArray(packageJson)) {
    throw new TypeError(
      `${file} must hold an object, not ${describeType(packageJson)}`);
  }
  for (const key of kTextKeys) {
    const value = packageJson[key];
    if (value !== undefined && value !== null && typeof value !== 'string') {
      throw new TypeError(
        `"${key}" in ${file} must be a string, not ${describeType(value)}`);
    }
  }
}

// The entry script named by the package, or the default.
function mainScriptName(packageJson) {
  return packageJson.main || 'index.js';
}

// ".mjs" is always an ES module and ".cjs" never is; otherwise the package's
// "type" decides.
function isESModule(packageJson, scriptName) {
  if (scriptName.endsWith('.mjs')) return true;
  if (scriptName.endsWith('.cjs')) return false;
  return packageJson.type === 'module';
}

// Applies the package found in `appPath` to the process and returns where
// its main script is and how it loads.
function applyPackageJson(app, packageJson, appPath, v8) {
  checkPackageJson(packageJson, appPath);
  if (packageJson.version) app.setVersion(packageJson.version);
  const name = packageJson.productName || packageJson.name;
  if (name) app.name = `${name}`.trim();
  if (packageJson.desktopName) {
    app.setDesktopName(packageJson.desktopName);
  } else {
    app.setDesktopName(`${app.name}.desktop`);
  }
  if (packageJson.v8Flags) v8.setFlagsFromString(packageJson.v8Flags);
  app.setAppPath(appPath);
  const mainName = mainScriptName(packageJson);
  return {
    mainPath: path.join(appPath, mainName),
    esModule: isESModule(packageJson, mainName),
  };
}

module.exports = {
  applyPackageJson,
  isESModule,
  isUnityDesktop,
};
