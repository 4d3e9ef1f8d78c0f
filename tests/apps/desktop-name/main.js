'use strict';

// Desktops that are Unity underneath are announced as "Unity" to the
// application, and the name the session gave is kept beside it. Each case
// starts this application again with its own XDG_CURRENT_DESKTOP, since
// the rewrite happens before any application code runs.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app } = require('kestrune');
const { check } = require('../support/check');

if (process.env.DESKTOP_NAME_CHILD === '1') {
  fs.writeSync(1, JSON.stringify({
    current: process.env.XDG_CURRENT_DESKTOP ?? null,
    original: process.env.ORIGINAL_XDG_CURRENT_DESKTOP ?? null,
  }));
  app.exit(0);
} else {
  // [given, XDG_CURRENT_DESKTOP seen, ORIGINAL_XDG_CURRENT_DESKTOP seen];
  // null: unset.
  const cases = [
    ['ubuntu:GNOME', 'Unity', 'ubuntu:GNOME'],
    ['UBUNTU', 'Unity', 'UBUNTU'],
    ['Pantheon', 'Unity', 'Pantheon'],
    ['Unity:Unity7', 'Unity', 'Unity:Unity7'],
    ['pop:GNOME', 'Unity', 'pop:GNOME'],
    ['GNOME', 'GNOME', 'GNOME'],
    ['KDE', 'KDE', 'KDE'],
    ['pantheon', 'pantheon', 'pantheon'],  // The names match exactly.
    ['', '', ''],
    // Node's environment object stores what it is given as text.
    [null, null, 'undefined'],
  ];
  const userData = fs.mkdtempSync(path.join(os.tmpdir(), 'desktop-name-'));
  try {
    for (const [given, current, original] of cases) {
      const env = { ...process.env, DESKTOP_NAME_CHILD: '1' };
      delete env.ORIGINAL_XDG_CURRENT_DESKTOP;
      if (given === null) delete env.XDG_CURRENT_DESKTOP;
      else env.XDG_CURRENT_DESKTOP = given;
      const out = childProcess.execFileSync(
        process.execPath, [`--user-data-dir=${userData}`, __dirname],
        { env, encoding: 'utf8', timeout: 60000 });
      const seen = JSON.parse(out);
      check(() => assert.deepStrictEqual(seen, { current, original },
        `XDG_CURRENT_DESKTOP=${given}`))();
    }
  } finally {
    fs.rmSync(userData, { recursive: true, force: true });
  }
  app.exit(0);
}
