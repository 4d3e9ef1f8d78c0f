'use strict';

// An X server of the test's own (Xvfb, with openbox when asked for), for
// tests that change or read what every client of the display sees
// (monitors, the work area, global key grabs, the window list), so that
// tests running beside them on the suite's display neither disturb them
// nor are disturbed.
const { execFile, execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

function startPrivateX({ size = '1280x1024', windowManager = false } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'private-x-'));
  const displayFile = path.join(dir, 'display');
  const fd = fs.openSync(displayFile, 'w');
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${size}x24`,
    '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', fd] });
  fs.closeSync(fd);
  let exited = false;
  server.on('exit', () => { exited = true; });
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const poll = () => {
      // Xvfb writes the number and a newline once it takes connections.
      const text = fs.readFileSync(displayFile, 'utf8');
      if (/^\d+\n$/.test(text)) {
        const display = `:${text.trim()}`;
        const wm = windowManager ? startWindowManager(display, dir) : null;
        resolve({
          display,
          stop: () => {
            if (wm) wm.kill();
            if (!exited) server.kill();
            fs.rmSync(dir, { recursive: true, force: true });
          },
        });
      } else if (exited || Date.now() - started > 30000) {
        reject(new Error('Xvfb did not start'));
      } else {
        setTimeout(poll, 20);
      }
    };
    poll();
  });
}

// Whether process `pid` has ended (gone, or a zombie not yet reaped: the
// event loop that would reap it is blocked while we wait).
function ended(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1][0] === 'Z';
  } catch {
    return true;
  }
}

// Starts openbox on `display` and waits until it manages the screen (on a
// machine busy with the rest of the suite that can take seconds). An
// openbox that ends before it manages the screen is started again; its
// errors are told if it never does.
function startWindowManager(display, dir) {
  const env = { ...process.env, DISPLAY: display };
  const log = path.join(dir, 'openbox.log');
  const start = () => {
    const out = fs.openSync(log, 'a');
    const child = spawn('openbox', [], { env, stdio: ['ignore', out, out] });
    fs.closeSync(out);
    return child;
  };
  let wm = start();
  let starts = 1;
  const started = Date.now();
  while (!/window id/.test(execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'],
    { env, encoding: 'utf8' }))) {
    if (Date.now() - started > 30000) {
      throw new Error(`openbox did not start (${starts} tries): ${fs.readFileSync(log, 'utf8')}`);
    }
    if (ended(wm.pid) && starts < 5) {
      wm = start();
      starts++;
    }
    execFileSync('sleep', ['0.05']);
  }
  return wm;
}

// Runs the test in `dir` again as a child of this process with "--child",
// on an X server of its own; resolves when the child passed, rejects with
// its output when it failed. The child's user data lives beside the
// parent's.
async function runChildOnPrivateX(app, dir, options) {
  const x = await startPrivateX(options);
  try {
    await new Promise((resolve, reject) => {
      execFile(process.execPath, [`--user-data-dir=${app.getPath('userData')}-child`,
        dir, '--child'], { env: { ...process.env, DISPLAY: x.display } },
      (error, stdout, stderr) => {
        process.stdout.write(stdout);
        process.stderr.write(stderr);
        if (error) reject(new Error(`child failed: ${error.message}`));
        else resolve();
      });
    });
  } finally {
    x.stop();
  }
}

// Runs the test's `child` function in the child and the runner in the
// parent, each exiting 0 when done and failing the test on an error.
function runOnPrivateX(app, dir, child, failNow, options) {
  if (process.argv.includes('--child')) {
    child().then(() => app.exit(0), failNow);
  } else {
    runChildOnPrivateX(app, dir, options).then(() => app.exit(0), failNow);
  }
}

module.exports = { runOnPrivateX, startPrivateX };
