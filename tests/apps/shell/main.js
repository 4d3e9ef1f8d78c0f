'use strict';

// shell: the exact command lines given to the desktop's tools (fakes on
// PATH that record their arguments), what their exit codes become, and
// showing items in the folder through a fake file manager or portal on a
// private session bus. Paths never pass for options and never lose a "#",
// "?", "%" or space on the way.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app, shell } = require('kestrune');
const { check, failNow } = require('../support/check');

const kTools = ['xdg-open', 'xdg-email', 'gio', 'trash-put', 'gvfs-trash',
  'kioclient5', 'kioclient'];
const fakeDesktop = path.join(__dirname, '..', 'support', 'fake-desktop.py');

// Every recorded call, oldest first: { tool, cwd, mmNotTty, args }.
function readCalls(log) {
  return fs.readdirSync(log).filter((name) => name.endsWith('.call')).sort()
    .map((name) => {
      const [tool, cwd, mmNotTty, ...args] =
        fs.readFileSync(path.join(log, name), 'utf8').split('\0').slice(0, -1);
      return { id: name.slice(0, -5), tool, cwd, mmNotTty, args };
    });
}

async function waitFor(condition, what) {
  for (let i = 0; i < 400; i++) {
    const value = condition();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Scenario mode: a child on a private bus shows the paths it is given and
// stays until the fakes have recorded as many calls as expected.
async function showScenario({ paths, expected, busLog, toolLog }) {
  for (const p of paths) shell.showItemInFolder(p);
  await waitFor(() => {
    const bus = fs.existsSync(busLog) ?
      fs.readFileSync(busLog, 'utf8').split('\n').filter(Boolean).length : 0;
    return bus + readCalls(toolLog).length >= expected;
  }, `${expected} calls`);
  // Anything more that was to come has had its chance.
  await new Promise((resolve) => setTimeout(resolve, 300));
}

if (process.env.SHELL_TEST_SCENARIO) {
  showScenario(JSON.parse(process.env.SHELL_TEST_SCENARIO))
    .then(() => app.exit(0), failNow);
  return;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'shell-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
const bin = path.join(work, 'bin');
const log = path.join(work, 'log');
fs.mkdirSync(bin);
fs.mkdirSync(log);
for (const tool of kTools) {
  fs.symlinkSync(path.join(__dirname, '..', 'support', 'fake-tool.sh'), path.join(bin, tool));
}
const systemPath = process.env.PATH;
process.env.PATH = `${bin}:${systemPath}`;
process.env.FAKE_TOOL_LOG = log;

function takeCalls() {
  const calls = readCalls(log);
  for (const name of fs.readdirSync(log)) fs.rmSync(path.join(log, name));
  return calls.map(({ tool, cwd, mmNotTty, args }) => ({ tool, cwd, mmNotTty, args }));
}

function touch(...parts) {
  const file = path.join(work, ...parts);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, 'x');
  return file;
}

// A tool that waits for release: the promise must not need the main thread
// to be stuck, and the test releases it from a timer.
async function whileHeld(start) {
  const result = start();
  await new Promise((resolve) => setTimeout(resolve, 100));
  await waitFor(() => readCalls(log).length > 0, 'the held call');
  const [{ id }] = readCalls(log);
  assert.ok(!fs.existsSync(path.join(log, `${id}.released`)));
  fs.writeFileSync(path.join(log, 'release'), '');
  const value = await result;
  await waitFor(() => fs.existsSync(path.join(log, `${id}.released`)) ||
    fs.existsSync(path.join(log, `${id}.timeout`)), 'the held tool to end');
  assert.ok(fs.existsSync(path.join(log, `${id}.released`)), 'the tool was never released');
  return value;
}

const openPath = check(async () => {
  const file = touch('dir', 'a file #1?%.txt');
  assert.strictEqual(await shell.openPath(file), '');
  assert.deepStrictEqual(takeCalls(), [
    { tool: 'xdg-open', cwd: path.dirname(file), mmNotTty: '1', args: [file] },
  ]);

  // A relative path that starts with a dash is made absolute first.
  process.chdir(work);
  const dash = touch('-dash.txt');
  assert.strictEqual(await shell.openPath('-dash.txt'), '');
  assert.deepStrictEqual(takeCalls().map((c) => c.args), [[dash]]);

  // Exit codes: the table's texts; anything else fails too.
  const cases = [
    [touch('exit-1'), 'Error in command line syntax'],
    [path.join(work, 'missing.txt'), 'The item does not exist'],
    [path.join(work, 'no-such-dir', 'missing.txt'), 'The item does not exist'],
    [touch('exit-3'), 'A required tool could not be found'],
    [touch('exit-4'), 'The action failed'],
    [touch('exit-5'), 'The action failed'],
    [touch('exit-127'), 'The action failed'],
    [touch('signal'), 'The action failed'],
  ];
  for (const [p, text] of cases) {
    assert.strictEqual(await shell.openPath(p), text, p);
  }
  assert.strictEqual(takeCalls().length, cases.length);

  // Waiting for the opener leaves the main thread free.
  assert.strictEqual(await whileHeld(() => shell.openPath(touch('hold'))), '');
  takeCalls();

  // No opener at all settles the promise too.
  process.env.PATH = path.join(work, 'empty');
  try {
    assert.strictEqual(await shell.openPath(file), 'Failed to open path');
  } finally {
    process.env.PATH = `${bin}:${systemPath}`;
  }
  assert.throws(() => shell.openPath(42), TypeError);
  assert.throws(() => shell.openPath(), TypeError);
});

const openExternal = check(async () => {
  assert.strictEqual(await shell.openExternal('https://example.com/a b?q=1#top'), undefined);
  const opened = await waitFor(() => readCalls(log).length === 1 && takeCalls(), 'xdg-open');
  assert.deepStrictEqual(opened, [
    { tool: 'xdg-open', cwd: process.cwd(), mmNotTty: '1', args: ['https://example.com/a%20b?q=1#top'] },
  ]);

  // mailto goes to xdg-email; the options change nothing here.
  await shell.openExternal('mailto:someone@example.com?subject=hi',
    { activate: false, workingDirectory: '/', logUsage: true });
  const mailed = await waitFor(() => readCalls(log).length === 1 && takeCalls(), 'xdg-email');
  assert.deepStrictEqual(mailed.map((c) => [c.tool, c.cwd, c.args]),
    [['xdg-email', process.cwd(), ['mailto:someone@example.com?subject=hi']]]);

  // The promise does not wait for the handler to end.
  await whileHeld(() => shell.openExternal('https://example.com/hold'));
  takeCalls();

  // What is no URL is not handed to a tool.
  await assert.rejects(shell.openExternal('-help'), { message: 'Failed to open path' });
  process.env.PATH = path.join(work, 'empty');
  try {
    await assert.rejects(shell.openExternal('https://example.com/'), { message: 'Failed to open path' });
  } finally {
    process.env.PATH = `${bin}:${systemPath}`;
  }
  assert.deepStrictEqual(takeCalls(), []);
  assert.throws(() => shell.openExternal(5), TypeError);
});

const trashItem = check(async () => {
  const file = touch('-trash me #2.txt');
  const desktopVariables = ['KESTRUNE_TRASH', 'XDG_CURRENT_DESKTOP', 'KDE_SESSION_VERSION',
    'DESKTOP_SESSION', 'KDE_FULL_SESSION'];
  const saved = Object.fromEntries(desktopVariables.map((name) => [name, process.env[name]]));
  const cases = [
    [{ XDG_CURRENT_DESKTOP: 'GNOME' }, ['gio', 'trash', file]],
    [{ KESTRUNE_TRASH: 'trash-cli' }, ['trash-put', file]],
    [{ KESTRUNE_TRASH: 'kioclient5' }, ['kioclient5', 'move', file, 'trash:/']],
    [{ KESTRUNE_TRASH: 'kioclient' }, ['kioclient', 'move', file, 'trash:/']],
    [{ KESTRUNE_TRASH: 'gvfs-trash' }, ['gvfs-trash', file]],
    [{ KESTRUNE_TRASH: 'something-else' }, ['gio', 'trash', file]],
    // Set, even empty, it wins over the desktop.
    [{ KESTRUNE_TRASH: '', XDG_CURRENT_DESKTOP: 'KDE', KDE_SESSION_VERSION: '5' },
      ['gio', 'trash', file]],
    [{ XDG_CURRENT_DESKTOP: 'KDE', KDE_SESSION_VERSION: '5' }, ['kioclient5', 'move', file, 'trash:/']],
    [{ XDG_CURRENT_DESKTOP: 'KDE', KDE_SESSION_VERSION: '4' }, ['kioclient5', 'move', file, 'trash:/']],
    [{ DESKTOP_SESSION: 'kde' }, ['kioclient', 'move', file, 'trash:/']],
    [{ XDG_CURRENT_DESKTOP: 'KDE', KDE_SESSION_VERSION: '6' }, ['gio', 'trash', file]],
  ];
  try {
    for (const [variables, argv] of cases) {
      for (const name of desktopVariables) delete process.env[name];
      Object.assign(process.env, variables);
      assert.strictEqual(await shell.trashItem(file), undefined, JSON.stringify(variables));
      assert.deepStrictEqual(takeCalls().map((c) => [c.tool, ...c.args]), [argv], JSON.stringify(variables));
    }
  } finally {
    for (const name of desktopVariables) {
      if (saved[name] === undefined) delete process.env[name];
      else process.env[name] = saved[name];
    }
  }
  delete process.env.KESTRUNE_TRASH;
  // Relative paths are made absolute, which mends a name starting with '-'
  // reaching the tool as an option; failures reject.
  assert.strictEqual(await shell.trashItem('-trash me #2.txt'), undefined);
  assert.deepStrictEqual(takeCalls().map((c) => c.args.at(-1)), [file]);
  await assert.rejects(shell.trashItem(path.join(work, 'missing.txt')),
    { message: 'Failed to move item to trash' });
  await assert.rejects(shell.trashItem(touch('exit-1')), { message: 'Failed to move item to trash' });
  process.env.PATH = path.join(work, 'empty');
  try {
    await assert.rejects(shell.trashItem(file), { message: 'Failed to move item to trash' });
  } finally {
    process.env.PATH = `${bin}:${systemPath}`;
  }
  takeCalls();
  assert.throws(() => shell.trashItem({}), TypeError);
});

// Runs `paths` through showItemInFolder in a child on a private session
// bus with the fakes asked for; gives what the bus fakes and the tools saw.
function showInFolder(name, { fakes, paths, expected }) {
  const busLog = path.join(work, `${name}-bus.log`);
  const toolLog = path.join(work, `${name}-tools`);
  fs.mkdirSync(toolLog);
  const scenario = { paths, expected, busLog, toolLog };
  const result = childProcess.spawnSync('dbus-run-session', [
    '--', '/usr/bin/python3', fakeDesktop, '--log', busLog, ...fakes, '--',
    process.execPath, `--user-data-dir=${path.join(work, `${name}-user-data`)}`, __dirname,
  ], {
    cwd: work,
    // No accessibility bus to start on the private one.
    env: { ...process.env, FAKE_TOOL_LOG: toolLog, SHELL_TEST_SCENARIO: JSON.stringify(scenario),
      NO_AT_BRIDGE: '1' },
    encoding: 'utf8',
    timeout: 60000,
  });
  assert.strictEqual(result.status, 0,
    `${name}: exit ${result.status} ${result.signal || ''}\n${result.stdout}\n${result.stderr}`);
  const bus = fs.existsSync(busLog) ?
    fs.readFileSync(busLog, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l)) : [];
  const tools = readCalls(toolLog).map(({ tool, cwd, args }) => ({ tool, cwd, args }));
  return { bus, tools };
}

const showItemInFolder = check(() => {
  const odd = touch('show', 'a b#c?d%e.txt');
  const other = touch('show', '100% sure.txt');
  touch('-dash.txt');

  // The file manager gets each item as a URI that names exactly it; two
  // quick calls before the service is known both arrive.
  const withManager = showInFolder('file-manager', {
    fakes: ['--file-manager'], paths: [odd, other, '-dash.txt'], expected: 3,
  });
  assert.deepStrictEqual(withManager.tools, []);
  assert.deepStrictEqual(withManager.bus.map((c) => [c.service, c.paths, c.startupId]), [
    ['file-manager', [odd], ''],
    ['file-manager', [other], ''],
    ['file-manager', [path.join(work, '-dash.txt')], ''],
  ]);
  for (const call of withManager.bus) assert.match(call.uris[0], /^file:\/\/\//);

  // Without one, the portal gets a descriptor of the item; a FIFO does not
  // stop the caller, and what cannot be opened shows its folder instead.
  const fifo = path.join(work, 'show', 'pipe');
  childProcess.execFileSync('mkfifo', [fifo]);
  const missing = path.join(work, 'show', 'gone.txt');
  const withPortal = showInFolder('portal', {
    fakes: ['--portal'], paths: [odd, fifo, missing], expected: 3,
  });
  assert.deepStrictEqual(withPortal.bus.map((c) => [c.service, c.path, c.parentWindow]), [
    ['portal', odd, ''],
    ['portal', fifo, ''],
  ]);
  assert.deepStrictEqual(withPortal.tools, [
    { tool: 'xdg-open', cwd: path.dirname(missing), args: ['.'] },
  ]);

  // With neither, the folder is opened.
  const bare = showInFolder('nothing', { fakes: [], paths: [odd], expected: 1 });
  assert.deepStrictEqual(bare.bus, []);
  assert.deepStrictEqual(bare.tools, [{ tool: 'xdg-open', cwd: path.dirname(odd), args: ['.'] }]);

  assert.throws(() => shell.showItemInFolder(undefined), TypeError);
  assert.strictEqual(shell.showItemInFolder(null), undefined);
});

(async () => {
  await openPath();
  await openExternal();
  await trashItem();
  showItemInFolder();
  assert.strictEqual(shell.beep(), undefined);
  app.exit(0);
})().catch(failNow);
