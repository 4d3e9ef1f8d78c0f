'use strict';

// nativeTheme and systemPreferences follow the desktop's GTK settings: a
// settings file read at start-up (each case starts this application again
// with its own), and an XSETTINGS manager that changes them while the
// application runs (on a display of this test's own, so no other test
// sees the change). In this process: themeSource and its "updated" events.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { app, nativeTheme, systemPreferences } = require('kestrune');
const { failNow } = require('../support/check');

const tmp = process.env.KESTRUNE_TEST_TMP;

function state() {
  return {
    dark: nativeTheme.shouldUseDarkColors,
    source: nativeTheme.themeSource,
    highContrast: nativeTheme.shouldUseHighContrastColors,
    inverted: nativeTheme.shouldUseInvertedColorScheme,
    forced: nativeTheme.inForcedColorsMode,
    animation: systemPreferences.getAnimationSettings(),
  };
}

function animation(rich, reduced) {
  return {
    shouldRenderRichAnimation: rich,
    scrollAnimationsEnabledBySystem: rich,
    prefersReducedMotion: reduced,
  };
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A child started with CHILD=report prints its state and exits; with
// CHILD=watch it prints its state, then once more after each "updated".
async function child(mode) {
  await app.whenReady();
  const print = (extra) =>
    fs.writeSync(1, JSON.stringify({ ...state(), ...extra }) + '\n');
  if (mode === 'page') {
    // A page's media queries follow the desktop, in script and in sheets.
    const { BrowserWindow } = require('kestrune');
    const win = new BrowserWindow({ show: false });
    await win.loadURL('data:text/html,<style>p{color:blue}' +
      '@media (prefers-color-scheme: dark){p{color:red}}' +
      '@media (prefers-reduced-motion: reduce){p{margin-left:7px}}' +
      '</style><p>x</p>');
    const page = await win.webContents.mainFrame.executeJavaScript(`({
      dark: matchMedia('(prefers-color-scheme: dark)').matches,
      reduce: matchMedia('(prefers-reduced-motion: reduce)').matches,
      color: getComputedStyle(document.querySelector('p')).color,
      margin: getComputedStyle(document.querySelector('p')).marginLeft,
    })`);
    fs.writeSync(1, JSON.stringify(page) + '\n');
    app.exit(0);
    return;
  }
  if (mode === 'report') {
    // The desktop's answers arrive with the toolkit, before ready, and
    // their "updated" with them; what follows must emit nothing: a forced
    // source equal to the desktop's answer and back to "system" changes
    // nothing visible.
    await delay(100);
    let updates = 0;
    nativeTheme.on('updated', () => updates++);
    const before = nativeTheme.shouldUseDarkColors;
    nativeTheme.themeSource = before ? 'dark' : 'light';
    nativeTheme.themeSource = 'system';
    await delay(100);
    print({ updates });
    app.exit(0);
    return;
  }
  if (mode === 'at-ready') {
    // A source forced as soon as the application is ready, while the
    // desktop's first answers may still be on their way to "updated".
    let updates = 0;
    let early = 0;
    let returned = false;
    nativeTheme.on('updated', () => { updates++; if (!returned) early++; });
    nativeTheme.themeSource = process.env.CHILD_SOURCE;
    returned = true;
    await delay(300);
    print({ updates, early });
    app.exit(0);
    return;
  }
  if (process.env.CHILD_SOURCE) nativeTheme.themeSource = process.env.CHILD_SOURCE;
  let updates = 0;
  nativeTheme.on('updated', () => {
    updates++;
    print({ updates });
  });
  process.stdin.on('data', (data) => {
    const command = String(data).trim();
    if (command === 'system') nativeTheme.themeSource = 'system';
    if (command === 'state') print({ updates });
    if (command === 'exit') app.exit(0);
  });
  // The test is gone.
  process.stdin.on('end', () => app.exit(0));
  print({ updates });
}

function runChild(env, args = []) {
  const childEnv = { ...process.env, CHILD: 'report', ...env };
  delete childEnv.GTK_THEME;
  for (const [key, value] of Object.entries(env)) {
    if (value === undefined) delete childEnv[key];
  }
  const userData = fs.mkdtempSync(path.join(tmp, 'user-data-'));
  const out = childProcess.execFileSync(
    process.execPath, [`--user-data-dir=${userData}`, ...args, __dirname],
    { env: childEnv, encoding: 'utf8', timeout: 60000 });
  return JSON.parse(out.split('\n').filter((line) => line.startsWith('{'))[0]);
}

function configWith(name, settings) {
  const dir = path.join(tmp, name);
  fs.mkdirSync(path.join(dir, 'gtk-3.0'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'gtk-3.0', 'settings.ini'),
    `[Settings]\n${settings}\n`);
  return dir;
}

async function themeSourceInThisProcess() {
  await app.whenReady();
  // The suite's desktop: GTK's defaults, a light theme.
  assert.deepStrictEqual(state(), {
    dark: false, source: 'system', highContrast: false, inverted: false,
    forced: false, animation: animation(true, false),
  });

  const seen = [];
  let setterReturned = false;
  nativeTheme.on('updated', (event) => {
    assert.ok(setterReturned, '"updated" came before the setter returned');
    assert.strictEqual(typeof event, 'object');
    seen.push(nativeTheme.themeSource);
  });
  nativeTheme.themeSource = 'dark';
  setterReturned = true;
  assert.strictEqual(nativeTheme.shouldUseDarkColors, true);
  assert.strictEqual(nativeTheme.themeSource, 'dark');
  await delay(50);
  assert.deepStrictEqual(seen, ['dark']);

  for (const bad of ['Dark', 'SYSTEM', '', 1, null, undefined, {}]) {
    assert.throws(() => { nativeTheme.themeSource = bad; }, TypeError,
      `themeSource = ${String(bad)}`);
    assert.strictEqual(nativeTheme.themeSource, 'dark');
  }

  nativeTheme.themeSource = 'light';
  assert.strictEqual(nativeTheme.shouldUseDarkColors, false);
  await delay(50);
  assert.deepStrictEqual(seen, ['dark', 'light']);
  // Light to "system" on a light desktop changes nothing visible.
  nativeTheme.themeSource = 'system';
  await delay(50);
  assert.deepStrictEqual(seen, ['dark', 'light']);

  const first = systemPreferences.getAnimationSettings();
  const second = systemPreferences.getAnimationSettings();
  assert.notStrictEqual(first, second);
  assert.deepStrictEqual(first, second);
  assert.deepStrictEqual(Object.keys(first), [
    'shouldRenderRichAnimation', 'scrollAnimationsEnabledBySystem',
    'prefersReducedMotion']);
  assert.ok(!('effectiveAppearance' in systemPreferences));
}

function settingsFiles() {
  const cases = [
    {
      what: 'dark preference, animations off',
      settings: 'gtk-application-prefer-dark-theme=true\ngtk-enable-animations=false',
      expected: { dark: true, highContrast: false, inverted: false,
                  animation: animation(false, true) },
    },
    {
      what: 'a theme\'s dark variant',
      settings: 'gtk-theme-name=Adwaita-dark',
      expected: { dark: true, highContrast: false, inverted: false,
                  animation: animation(true, false) },
    },
    {
      what: 'high contrast',
      settings: 'gtk-theme-name=HighContrast',
      expected: { dark: false, highContrast: true, inverted: false,
                  animation: animation(true, false) },
    },
    {
      what: 'inverted high contrast',
      settings: 'gtk-theme-name=HighContrastInverse',
      expected: { dark: true, highContrast: true, inverted: false,
                  animation: animation(true, false) },
    },
    {
      what: 'reduced motion forced by the switch',
      settings: 'gtk-enable-animations=true',
      args: ['--force-prefers-reduced-motion'],
      expected: { dark: false, highContrast: false, inverted: false,
                  animation: animation(true, true) },
    },
  ];
  cases.forEach(({ what, settings, args, expected }, index) => {
    const seen = runChild({ XDG_CONFIG_HOME: configWith(`config-${index}`, settings) },
      args);
    assert.deepStrictEqual(seen, {
      ...expected, source: 'system', forced: false, updates: 0,
    }, `${what}: ${JSON.stringify(seen)}`);
  });

  const pages = [
    ['gtk-application-prefer-dark-theme=true\ngtk-enable-animations=false',
      { dark: true, reduce: true, color: 'rgb(255, 0, 0)', margin: '7px' }],
    ['gtk-theme-name=Adwaita',
      { dark: false, reduce: false, color: 'rgb(0, 0, 255)', margin: '0px' }],
  ];
  pages.forEach(([settings, expected], index) => {
    const seen = runChild({ CHILD: 'page', XDG_CONFIG_HOME: configWith(`page-${index}`, settings) });
    assert.deepStrictEqual(seen, expected, `${settings}: ${JSON.stringify(seen)}`);
  });

  // A source forced at ready: one "updated" at most, after the setter.
  const forced = [
    { what: 'light on a dark desktop', settings: 'gtk-application-prefer-dark-theme=true',
      source: 'light', dark: false, updates: 1 },
    { what: 'light on a dark theme', settings: 'gtk-theme-name=Adwaita-dark',
      source: 'light', dark: false, updates: 1 },
    { what: 'dark on a light desktop', settings: 'gtk-theme-name=Adwaita',
      source: 'dark', dark: true, updates: 1 },
    { what: 'light on a light desktop', settings: 'gtk-theme-name=Adwaita',
      source: 'light', dark: false, updates: 0 },
  ];
  forced.forEach(({ what, settings, source, dark, updates }, index) => {
    const seen = runChild({ CHILD: 'at-ready', CHILD_SOURCE: source,
                            XDG_CONFIG_HOME: configWith(`forced-${index}`, settings) });
    assert.deepStrictEqual([seen.dark, seen.source, seen.updates, seen.early],
      [dark, source, updates, 0], `${what}: ${JSON.stringify(seen)}`);
  });

  // Without a display there is no desktop to ask.
  const headless = runChild({ DISPLAY: undefined, WAYLAND_DISPLAY: undefined });
  assert.deepStrictEqual(headless, {
    dark: false, source: 'system', highContrast: false, inverted: false,
    forced: false, animation: animation(true, false), updates: 0,
  });
}

// Runs `command` in the background for as long as this process lives: the
// shell around it ends it when this process goes (its standard input
// closes), however this process ends. Its process id goes to `pidFile`.
function spawnTied(command, pidFile, env = process.env) {
  const tied = childProcess.spawn('sh', ['-c',
    `${command} & child=$!; echo $child >"${pidFile}"; cat >/dev/null; kill $child`],
  { env, stdio: ['pipe', 'ignore', 'ignore'] });
  return { stop: () => tied.stdin.end() };
}

async function waitForFile(file, what) {
  for (let i = 0; i < 200; i++) {
    const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8').trim() : '';
    if (text) return text;
    await delay(50);
  }
  assert.fail(`${what} did not start`);
}

// Starts an X server of this test's own and an XSETTINGS manager on it.
async function privateDesktop() {
  const displayFile = path.join(tmp, 'display');
  const xvfb = spawnTied(
    `Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp 3>"${displayFile}"`,
    path.join(tmp, 'xvfb.pid'));
  const display = await waitForFile(displayFile, 'the private X server');
  const config = path.join(tmp, 'xsettingsd.conf');
  const settings = (theme, animations) => fs.writeFileSync(config,
    `Net/ThemeName "${theme}"\nGtk/EnableAnimations ${animations}\n`);
  settings('Adwaita', 1);
  const env = { ...process.env, DISPLAY: `:${display}` };
  const managerPidFile = path.join(tmp, 'xsettingsd.pid');
  const manager = spawnTied(`xsettingsd -c "${config}"`, managerPidFile, env);
  const managerPid = Number(await waitForFile(managerPidFile, 'xsettingsd'));
  // Time to take the XSETTINGS selection.
  await delay(300);
  return {
    env, settings,
    reload: () => process.kill(managerPid, 'SIGHUP'),
    stop: () => { manager.stop(); xvfb.stop(); },
  };
}

async function desktopChanges() {
  const desktop = await privateDesktop();
  try {
    const env = { ...desktop.env, CHILD: 'watch', CHILD_SOURCE: 'light' };
    delete env.GTK_THEME;
    const userData = fs.mkdtempSync(path.join(tmp, 'user-data-'));
    const watcher = childProcess.spawn(process.execPath,
      [`--user-data-dir=${userData}`, __dirname], { env, stdio: ['pipe', 'pipe', 'inherit'] });
    const lines = [];
    let waiting = null;
    let buffered = '';
    watcher.stdout.on('data', (data) => {
      buffered += data;
      let newline;
      while ((newline = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, newline);
        buffered = buffered.slice(newline + 1);
        if (!line.startsWith('{')) continue;
        lines.push(JSON.parse(line));
        if (waiting) waiting();
      }
    });
    const next = async (count) => {
      const deadline = Date.now() + 20000;
      while (lines.length < count) {
        assert.ok(Date.now() < deadline, `waited for state ${count}; got ${JSON.stringify(lines)}`);
        await new Promise((resolve) => { waiting = resolve; setTimeout(resolve, 200); });
      }
      return lines[count - 1];
    };

    const start = await next(1);
    assert.deepStrictEqual(start, {
      dark: false, source: 'light', highContrast: false, inverted: false,
      forced: false, animation: animation(true, false), updates: 0,
    });
    // GTK takes each changed setting in its own time: asks for the state
    // until `done` holds for it.
    const until = async (done, what) => {
      for (let i = 0; i < 50; i++) {
        watcher.stdin.write('state\n');
        const seen = await next(lines.length + 1);
        if (done(seen)) return seen;
        await delay(100);
      }
      assert.fail(`${what}: ${JSON.stringify(lines.at(-1))}`);
    };

    // The desktop turns dark: "updated" comes even though the application
    // forces light colours, which stay.
    desktop.settings('Adwaita-dark', 1);
    desktop.reload();
    const changed = await next(2);
    assert.deepStrictEqual([changed.dark, changed.source, changed.updates],
      [false, 'light', 1]);
    // Following the desktop again shows its dark colours, with an update.
    watcher.stdin.write('system\n');
    const following = await next(3);
    assert.deepStrictEqual([following.dark, following.source, following.updates],
      [true, 'system', 2]);
    // Animations switched off: reported at once, reduced motion with them.
    desktop.settings('Adwaita-dark', 0);
    desktop.reload();
    await until((seen) => !seen.animation.shouldRenderRichAnimation,
      'animations off');
    assert.deepStrictEqual(lines.at(-1).animation, animation(false, true));
    // And back to a light desktop with animations.
    desktop.settings('Adwaita', 1);
    desktop.reload();
    const light = await until((seen) => !seen.dark && seen.animation.shouldRenderRichAnimation,
      'light desktop with animations');
    assert.deepStrictEqual(light.animation, animation(true, false));
    assert.ok(light.updates >= 3, `updates: ${light.updates}`);
    watcher.stdin.write('exit\n');
    const code = await new Promise((resolve) => watcher.on('exit', resolve));
    assert.strictEqual(code, 0);
  } finally {
    desktop.stop();
  }
}

if (process.env.CHILD) {
  child(process.env.CHILD).catch(failNow);
} else {
  (async () => {
    await themeSourceInThisProcess();
    settingsFiles();
    await desktopChanges();
    app.exit(0);
  })().catch(failNow);
}
