'use strict';

// The launcher badge and window progress through a fake libunity that the build makes (it
// records every call): loaded only on Unity and KDE 4 or 5, looked for
// under its three names, with the entry of the application's desktop
// file. Each case is a child of its own, since the library is loaded once
// per process.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app, BaseWindow } = require('kestrune');
const { check } = require('../support/check');

if (process.env.LAUNCHER_CHILD === 'page') {
  // Pages set the badge through navigator; those of a session in memory
  // do not reach the launcher.
  const { BrowserWindow } = require('kestrune');
  app.whenReady().then(async () => {
    const seen = {};
    const page = async (partition) => {
      const win = new BrowserWindow({ show: false, webPreferences: { partition } });
      await win.loadURL('data:text/html,<p>badge</p>');
      return (code) => win.webContents.mainFrame.executeJavaScript(code);
    };
    const waitForCount = async (count) => {
      for (let i = 0; i < 100 && app.getBadgeCount() !== count; i++) {
        await new Promise((resolve) => setTimeout(resolve, 20));
      }
      return app.getBadgeCount();
    };
    const run = await page('persist:badges');
    await run('navigator.setAppBadge(5)');
    seen.set5 = await waitForCount(5);
    await run('navigator.setAppBadge()');
    await run('navigator.clearAppBadge()');
    seen.cleared = await waitForCount(0);
    await run('navigator.setAppBadge(7)');
    seen.set7 = await waitForCount(7);
    await run('navigator.setAppBadge(0)');
    seen.zero = await waitForCount(0);
    seen.negative = await run(
      'try { navigator.setAppBadge(-1); "no error" } catch (e) { e.name }');
    const memory = await page('scratch');
    await memory('navigator.setAppBadge(9)');
    seen.inMemory = await waitForCount(9);
    fs.writeSync(1, JSON.stringify(seen));
    app.exit(0);
  });
  return;
}

if (process.env.LAUNCHER_CHILD === '1') {
  app.whenReady().then(() => {
    const seen = { running: app.isUnityRunning() };
    seen.set3 = app.setBadgeCount(3);
    seen.after3 = app.getBadgeCount();
    seen.setFraction = app.setBadgeCount(1.5);
    seen.setNothing = app.setBadgeCount();
    app.badgeCount = 0;
    seen.property = app.badgeCount;
    // A window's progress bar is the launcher's, whatever its mode.
    const win = new BaseWindow({ show: false });
    win.setProgressBar(0.5);
    win.setProgressBar(1, { mode: 'paused' });
    win.setProgressBar(0, { mode: 'none' });
    win.destroy();
    fs.writeSync(1, JSON.stringify(seen));
    app.exit(0);
  });
  return;
}

// The fakes sit beside the executable in the build tree.
const fixtures = path.join(path.dirname(process.env.KESTRUNE_EXE || process.execPath),
  'test_fixtures');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'launcher-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

function runChild(name, { library, env }) {
  const log = path.join(work, `${name}.log`);
  const childEnv = { ...process.env, LAUNCHER_CHILD: '1', FAKE_UNITY_LOG: log,
    LD_LIBRARY_PATH: path.join(fixtures, library) };
  for (const variable of ['XDG_CURRENT_DESKTOP', 'KDE_SESSION_VERSION', 'DESKTOP_SESSION',
    'KDE_FULL_SESSION', 'FAKE_UNITY_RUNNING']) {
    delete childEnv[variable];
  }
  Object.assign(childEnv, env);
  const out = childProcess.execFileSync(process.execPath,
    [`--user-data-dir=${path.join(work, name)}`, __dirname],
    { env: childEnv, encoding: 'utf8', timeout: 60000 });
  const calls = fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : [];
  return { seen: JSON.parse(out), calls };
}

const shown = {
  running: true, set3: true, after3: 3, setFraction: false, setNothing: false, property: 0,
};
// The application's desktop name, which start-up derives from its name.
const entry = 'launcher.desktop';
// A badge that is no count never reaches the launcher.
const badgeCalls = ['loaded', 'inspector', `entry ${entry}`, 'running 1',
  'running 1', `count ${entry} 3`, `count-visible ${entry} 1`,
  'running 1', `count ${entry} 0`, `count-visible ${entry} 0`,
  'running 1', `progress ${entry} 0.5`, `progress-visible ${entry} 1`,
  'running 1', `progress ${entry} 1`, `progress-visible ${entry} 0`,
  'running 1', `progress ${entry} 0`, `progress-visible ${entry} 0`];

const cases = check(() => {
  assert.ok(fs.existsSync(path.join(fixtures, 'libunity_full', 'libunity.so.9')),
    `no fake libunity under ${fixtures}`);
  const table = [
    // On Unity the third of the library names is the one there.
    ['unity', { library: 'libunity_full', env: { XDG_CURRENT_DESKTOP: 'Unity' } }, shown, badgeCalls],
    // A desktop that is Unity underneath is announced as Unity.
    ['ubuntu', { library: 'libunity_full', env: { XDG_CURRENT_DESKTOP: 'ubuntu:GNOME' } }, shown, badgeCalls],
    ['kde5', { library: 'libunity_full', env: { XDG_CURRENT_DESKTOP: 'KDE', KDE_SESSION_VERSION: '5' } },
      shown, badgeCalls],
    // Elsewhere nothing is loaded at all.
    ['gnome', { library: 'libunity_full', env: { XDG_CURRENT_DESKTOP: 'GNOME' } },
      { running: false, set3: false, after3: 0, setFraction: false, setNothing: false, property: 0 }, []],
    ['kde6', { library: 'libunity_full', env: { XDG_CURRENT_DESKTOP: 'KDE', KDE_SESSION_VERSION: '6' } },
      { running: false, set3: false, after3: 0, setFraction: false, setNothing: false, property: 0 }, []],
    // A launcher that is not running keeps the count off it.
    ['not-running', { library: 'libunity_full', env: { XDG_CURRENT_DESKTOP: 'Unity', FAKE_UNITY_RUNNING: '0' } },
      { running: false, set3: false, after3: 0, setFraction: false, setNothing: false, property: 0 },
      ['loaded', 'inspector', `entry ${entry}`, 'running 0', 'running 0', 'running 0',
        'running 0', 'running 0', 'running 0']],
    // Without the inspector the launcher counts as not running.
    ['no-inspector', { library: 'libunity_no_inspector', env: { XDG_CURRENT_DESKTOP: 'Unity' } },
      { running: false, set3: false, after3: 0, setFraction: false, setNothing: false, property: 0 },
      ['loaded', `entry ${entry}`]],
  ];
  for (const [name, options, seen, calls] of table) {
    const result = runChild(name, options);
    assert.deepStrictEqual(result.seen, seen, name);
    assert.deepStrictEqual(result.calls, calls, name);
  }
  const pages = runChild('pages', { library: 'libunity_full',
    env: { XDG_CURRENT_DESKTOP: 'Unity', LAUNCHER_CHILD: 'page' } });
  assert.deepStrictEqual(pages.seen,
    { set5: 5, cleared: 0, set7: 7, zero: 0, negative: 'TypeError', inMemory: 0 });
});

cases();
app.exit(0);
