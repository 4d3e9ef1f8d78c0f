'use strict';

// How an application's package.json shapes the process: its identity, the
// entry script and how that script is loaded.

// Desktops that are Unity underneath but announce themselves otherwise.
const kUnityDesktopNames = ['Pantheon', 'Unity:Unity7', 'pop:GNOME'];

function isUnityDesktop(name) {
  return kUnityDesktopNames.includes(name) || /ubuntu/i.test(name);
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

function applyPackageJson(app, packageJson, appPath, v8) {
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
}

module.exports = {
  applyPackageJson,
  isESModule,
  isUnityDesktop,
  mainScriptName,
};
