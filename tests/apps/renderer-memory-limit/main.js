'use strict';

// A page cannot take the machine's memory with array buffers: past the
// renderer's limit a buffer the page asks for is refused with a RangeError
// (and the room comes back when the page lets buffers go), and a buffer
// the engine itself needs then ends the renderer, reported as "oom". The
// main process goes on either way.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, withTimeout, nextEvent } = require('../support/gui');

// The most a renderer may hold in buffers, on any machine.
const kMaxLimitMegabytes = 4096;

// The next title of `contents` for which `accept` holds.
function titleWhere(contents, accept) {
  return new Promise((resolve) => {
    contents.on('page-title-updated', function listener(event, title) {
      if (!accept(title)) return;
      contents.removeListener('page-title-updated', listener);
      resolve(title);
    });
  });
}

function failOnGone(contents, what) {
  return new Promise((resolve, reject) => {
    contents.once('render-process-gone', (event, details) => reject(new Error(
      `${what}: the renderer went (${details.reason}, exit code ${details.exitCode})`)));
  });
}

const cases = [
  ['a page\'s own buffers are refused with a RangeError', async (contents) => {
    const title = titleWhere(contents, (t) => t.includes('|'));
    await contents.loadFile(path.join(__dirname, 'flood.html'));
    const [outcome, megabytes, again] = (await Promise.race([
      withTimeout(title, 'the flood\'s outcome'),
      failOnGone(contents, 'flood'),
    ])).split('|');
    assert.strictEqual(outcome, 'RangeError');
    assert.ok(Number(megabytes) > 0 && Number(megabytes) <= kMaxLimitMegabytes,
      `${megabytes} MB held before the refusal`);
    assert.strictEqual(again, 'again');
  }],
  ['a buffer the engine needs past the limit ends the renderer as oom', async (contents) => {
    const gone = nextEvent(contents, 'render-process-gone');
    const survived = titleWhere(contents, (t) => t.startsWith('survived'));
    contents.loadFile(path.join(__dirname, 'native.html')).catch(() => {});
    const outcome = await withTimeout(Promise.race([
      gone.then(([, details]) => details),
      survived.then((title) => ({ reason: `none, the page ${title}` })),
    ]), 'the renderer\'s end');
    assert.strictEqual(outcome.reason, 'oom');
  }],
];

runWhenReady(async () => {
  for (const [name, run] of cases) {
    const win = new BrowserWindow({ show: false });
    try {
      await run(win.webContents);
    } catch (error) {
      throw new Error(`${name}: ${error.message}`, { cause: error });
    }
    // The main process goes on: it answers a timer and opens a new page.
    await withTimeout(new Promise((resolve) => setTimeout(resolve, 10)), 'a timer');
    const next = new BrowserWindow({ show: false });
    await withTimeout(next.loadFile(path.join(__dirname, 'fresh.html')), 'a new page');
    assert.strictEqual(next.webContents.getTitle(), 'fresh', name);
    next.destroy();
    win.destroy();
  }
});
