'use strict';

// `kestrune` without an application opens a window about Kestrune: its
// page says what Kestrune is, which version runs and how to start an
// application. The window is looked at on screen.
const assert = require('node:assert');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { waitFor, runWhenReady, captureWindowById } = require('../support/gui');
const { grabScreen } = require('../support/pixels');

const tmp = process.env.KESTRUNE_TEST_TMP || require('node:os').tmpdir();

// The shown window of process `pid` titled `title`, or null.
function findWindow(pid, title) {
  try {
    return execFileSync('xdotool',
      ['search', '--onlyvisible', '--pid', String(pid), '--name', `^${title}$`])
      .toString().trim().split('\n').filter(Boolean)[0] || null;
  } catch {
    return null;  // None yet.
  }
}

const near = (actual, expected) => actual.every((c, i) => Math.abs(c - expected[i]) <= 8);

runWhenReady(async () => {
  let output = '';
  const child = spawn(process.execPath, [`--user-data-dir=${path.join(tmp, 'default-app-data')}`],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  child.stdout.on('data', (data) => { output += data; });
  let exited = null;
  child.on('exit', (code) => { exited = code; });
  try {
    let id = null;
    await waitFor(() => exited !== null || (id = findWindow(child.pid, 'Kestrune')), 'the default window');
    assert.strictEqual(exited, null, 'the default application ended by itself');
    assert.match(output, /Usage: kestrune/);

    // It shows once its page has painted: a dark blue header band over a
    // light page with dark text, and a white box for the command.
    const picture = captureWindowById(id);
    assert.ok(picture.width >= 700 && picture.height >= 600, `${picture.width}x${picture.height}`);
    assert.ok(near(picture.rgb(10, 10), [0x24, 0x3b, 0x55]), `header ${picture.rgb(10, 10)}`);
    assert.ok(near(picture.rgb(10, picture.height - 10), [0xf4, 0xf5, 0xf7]),
      `page ${picture.rgb(10, picture.height - 10)}`);
    // Text in both: pixels of neither background.
    const inkIn = (y0, y1, background) => {
      for (let y = y0; y < y1; y++) {
        for (let x = 30; x < 400; x++) {
          if (!near(picture.rgb(x, y), background)) return true;
        }
      }
      return false;
    };
    assert.ok(inkIn(15, 60, [0x24, 0x3b, 0x55]), 'no heading in the header');
    assert.ok(inkIn(120, 300, [0xf4, 0xf5, 0xf7]), 'no text on the page');
    grabScreen('default-app', 0, 0, 1280, 1024);
  } finally {
    if (exited === null) child.kill('SIGTERM');
  }
  // Asked to end, it ends cleanly.
  await waitFor(() => exited !== null, 'the default application ended');
  assert.strictEqual(exited, 0);
});
