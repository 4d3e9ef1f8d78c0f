'use strict';

// app.getPath/setPath/setAppLogsPath: every name of the table with its
// default under the test's fresh directories, the error texts, and the
// directories that follow an overridden userData.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { app } = require('kestrune');
const { check } = require('../support/check');

const home = process.env.HOME;
const config = process.env.XDG_CONFIG_HOME;
const cache = process.env.XDG_CACHE_HOME;
const userData = process.env.KESTRUNE_TEST_USER_DATA;

// Written before any of these names is asked for: the user's own folders
// come from the user-dirs file.
fs.writeFileSync(path.join(config, 'user-dirs.dirs'),
  'XDG_DESKTOP_DIR="$HOME/On Desk"\nXDG_DOCUMENTS_DIR="$HOME/Papers"\n');

check(() => {
  const expected = {
    appData: config,
    cache,
    crashDumps: path.join(userData, 'Crashpad'),
    desktop: path.join(home, 'On Desk'),
    documents: path.join(home, 'Papers'),
    downloads: path.join(home, 'Downloads'),
    exe: process.execPath,
    home,
    logs: path.join(userData, 'logs'),
    module: process.execPath,
    music: path.join(home, 'Music'),
    pictures: path.join(home, 'Pictures'),
    sessionData: userData,
    temp: process.env.TMPDIR || '/tmp',
    userCache: path.join(cache, 'app-paths'),
    userData,
    userDesktop: path.join(home, 'On Desk'),
    videos: path.join(home, 'Videos'),
  };
  for (const [name, value] of Object.entries(expected)) {
    assert.strictEqual(app.getPath(name), value, name);
  }
  // The framework's directories exist once asked for; the user's are left
  // alone.
  for (const name of ['crashDumps', 'logs', 'userCache']) {
    assert.ok(fs.statSync(app.getPath(name)).isDirectory(), name);
  }
  assert.strictEqual(fs.existsSync(app.getPath('music')), false);

  // Names are exact.
  for (const name of ['Home', 'userdata', 'recent', '']) {
    assert.throws(() => app.getPath(name),
      { name: 'Error', message: `Failed to get '${name}' path` });
  }
  assert.throws(() => app.getPath(1), TypeError);

  // A refused override changes nothing.
  assert.throws(() => app.setPath('userData', 'relative/dir'),
    { message: 'Path must be absolute' });
  assert.throws(() => app.setPath('nothing', '/tmp'),
    { message: 'Failed to set path' });
  assert.strictEqual(app.getPath('userData'), userData);

  // The directories built on userData follow it, and setPath creates none.
  const moved = path.join(process.env.KESTRUNE_TEST_TMP, 'moved-profile');
  app.setPath('userData', moved);
  assert.strictEqual(app.getPath('userData'), moved);
  assert.strictEqual(app.getPath('sessionData'), moved);
  assert.strictEqual(app.getPath('logs'), path.join(moved, 'logs'));
  assert.strictEqual(app.getPath('crashDumps'), path.join(moved, 'Crashpad'));
  assert.strictEqual(app.getPath('appData'), config);

  // sessionData overridden on its own leaves userData where it is.
  const sessions = path.join(process.env.KESTRUNE_TEST_TMP, 'sessions');
  app.setPath('sessionData', sessions);
  assert.strictEqual(app.getPath('sessionData'), sessions);
  assert.strictEqual(app.getPath('userData'), moved);
  assert.strictEqual(fs.existsSync(sessions), false);

  // setAppLogsPath creates what it names.
  assert.throws(() => app.setAppLogsPath('logs'),
    { message: 'Path must be absolute' });
  const logs = path.join(process.env.KESTRUNE_TEST_TMP, 'all', 'my', 'logs');
  app.setAppLogsPath(logs);
  assert.strictEqual(app.getPath('logs'), logs);
  assert.ok(fs.statSync(logs).isDirectory());
  app.setAppLogsPath();
  assert.strictEqual(app.getPath('logs'), path.join(moved, 'logs'));
  assert.ok(fs.statSync(path.join(moved, 'logs')).isDirectory());
})();

app.whenReady().then(check(() => {
  // userData was moved before ready: that is the directory made for it.
  assert.ok(fs.statSync(app.getPath('userData')).isDirectory());
  app.quit();
}));
