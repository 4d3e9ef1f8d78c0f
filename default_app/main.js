'use strict';

// The application that runs when no other is installed: it runs the
// application whose path is given on the command line, or opens a window
// that says what Kestrune is and how to start an application.

const fs = require('fs');
const path = require('path');
const Module = require('module');
const { pathToFileURL } = require('url');
const { app, BrowserWindow } = require('kestrune');

const kUsage = `Kestrune ${process.versions.kestrune}

Usage: kestrune [options] <path>

  <path>  a directory holding an application's package.json, or a script
          (.js, .cjs or .mjs) to run as the application.

Options are switches of the form --name or --name=value.
`;

// The first argument that is not a switch; everything after "--" belongs to
// the application.
function findAppArgument(argv) {
  for (const arg of argv.slice(1)) {
    if (arg === '--') return null;
    if (!arg.startsWith('-')) return arg;
  }
  return null;
}

// Reads the package.json of `dir` as Node's loader does for an installed
// application (a leading byte-order mark is not part of the text). A
// directory without one is an application with every key at its default.
function readPackageJson(dir) {
  const file = path.join(dir, 'package.json');
  if (!fs.existsSync(file)) return {};
  const text = fs.readFileSync(file, 'utf8');
  try {
    return JSON.parse(text.charCodeAt(0) === 0xFEFF ? text.slice(1) : text);
  } catch (error) {
    error.message = `${file}: ${error.message}`;
    throw error;
  }
}

function loadApplication(target) {
  const resolved = path.resolve(target);
  let stat;
  try {
    stat = fs.statSync(resolved);
  } catch {
    console.error(`Error: cannot open the application at ${resolved}`);
    app.exit(1);
    return;
  }

  let mainFile = resolved;
  let esModule = /\.mjs$/.test(resolved);
  if (stat.isDirectory()) {
    try {
      ({ mainPath: mainFile, esModule } =
        process._applyAppPackage(readPackageJson(resolved), resolved));
    } catch (error) {
      console.error(`Error: invalid package.json: ${error.message}`);
      app.exit(1);
      return;
    }
  } else {
    app.setAppPath(path.dirname(resolved));
  }

  if (esModule) {
    // The start waits for the module, as for an installed application, so
    // that its "ready" listeners are there in time.
    const loaded = process._takeAppCodeLoaded();
    import(pathToFileURL(mainFile).href).then(loaded, (error) => {
      loaded();
      process.emit('uncaughtException', error);
    });
    return;
  }
  process._firstFileName = Module._resolveFilename(mainFile, null, true);
  Module._load(mainFile, null, true);
}

// The window about Kestrune, shown once its page has painted.
function showAboutWindow() {
  const win = new BrowserWindow({
    width: 800,
    height: 700,
    title: 'Kestrune',
    show: false,
    autoHideMenuBar: true,
  });
  win.once('ready-to-show', () => win.show());
  win.loadFile(path.join(__dirname, 'index.html'), {
    query: {
      kestrune: process.versions.kestrune,
      node: process.versions.node,
      v8: process.versions.v8,
    },
  });
}

const target = findAppArgument(process.argv);
if (target) {
  loadApplication(target);
} else {
  app.whenReady().then(() => {
    try {
      showAboutWindow();
    } catch (error) {
      // No display (a terminal over SSH, a CI job): say so and stop.
      console.error(`Error: ${error.message}`);
      app.exit(1);
      return;
    }
    // Also for whoever started it from a terminal.
    process.stdout.write(kUsage);
  });
}
