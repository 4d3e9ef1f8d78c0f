'use strict';

// Files dragged from another program (a GTK window dragging file: URIs,
// as a file manager does) and dropped on a page, with the real pointer
// through the X server: the page sees "Files" while they are dragged and
// reads the files' contents from the drop; a part of the page that does
// not take drops gets none.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const { BrowserWindow } = require('kestrune');
const { xdotool, waitFor, withTimeout, runWhenReady, sleep } = require('../support/gui');

const tmp = process.env.KESTRUNE_TEST_TMP;
const notes = path.join(tmp, 'notes.txt');
const data = path.join(tmp, 'data.json');
fs.writeFileSync(notes, 'hello from the desktop\n');
fs.writeFileSync(data, '{"a": 1}');

function startSource() {
  const child = spawn(path.join(__dirname, '..', 'support', 'drag-source.py'),
    ['20', '40', pathToFileURL(notes).href, pathToFileURL(data).href], { stdio: ['ignore', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  return { child, output: () => out };
}

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false, x: 300, y: 40, width: 400, height: 200, useContentSize: true });
  win.removeMenu();
  await withTimeout(win.loadFile(path.join(__dirname, 'page.html')), 'page loaded');
  await waitFor(() => win.getTitle() === 'ready', 'page ready');
  win.show();
  await waitFor(() => win.isVisible(), 'window shown');
  const js = (code) => win.webContents.mainFrame.executeJavaScript(code);
  const source = startSource();
  try {
    await waitFor(() => source.output().includes('ready'), 'the drag source shown');
    await sleep(300);
    const sourceId = xdotool('search', '--name', '^drag source$').toString().trim().split('\n')[0];
    const geometry = xdotool('getwindowgeometry', '--shell', sourceId).toString();
    const sx = Number(/X=(\d+)/.exec(geometry)[1]) + 60;
    const sy = Number(/Y=(\d+)/.exec(geometry)[1]) + 60;

    // Drags from the source to `to` (content coordinates) and lets go.
    const dragTo = async (to) => {
      const { x, y } = win.getContentBounds();
      const ends = (source.output().match(/finished/g) || []).length;
      await js('log.length = 0');
      xdotool('mousemove', sx, sy);
      await sleep(100);
      xdotool('mousedown', '1');
      await sleep(100);
      for (let i = 1; i <= 10; i++) {
        xdotool('mousemove', Math.round(sx + (x + to[0] - sx) * i / 10), Math.round(sy + (y + to[1] - sy) * i / 10));
        await sleep(60);
      }
      // The page answers each motion: a few more before letting go.
      for (let i = 0; i < 4; i++) {
        xdotool('mousemove', x + to[0] + (i % 2), y + to[1]);
        await sleep(100);
      }
      xdotool('mouseup', '1');
      await waitFor(() => (source.output().match(/finished/g) || []).length > ends, 'the drag finished');
      return js('log');
    };

    const log = await dragTo([100, 100]);
    const enter = log.find((e) => e.type === 'dragenter' && e.at === 'zone');
    assert.ok(enter, JSON.stringify(log));
    assert.ok(enter.types.includes('Files'), JSON.stringify(enter));
    // While dragged, the files' contents are not the page's.
    assert.strictEqual(enter.files, 0);
    assert.strictEqual(enter.allowed, 'copyMove');
    await waitFor(() => js('dropped !== null'), 'the drop read');
    const dropped = await js('dropped');
    assert.deepStrictEqual(dropped.files.map(({ name, type, size, text, file, recent }) => [name, type, size, text, file, recent]), [
      ['notes.txt', 'text/plain', 23, 'hello from the desktop\n', true, true],
      ['data.json', 'application/json', 8, '{"a": 1}', true, true],
    ]);
    assert.deepStrictEqual(dropped.fromItems, ['notes.txt', 'data.json']);
    assert.strictEqual(dropped.uris, 2);

    // Where the page does not cancel dragover, nothing drops.
    await js('dropped = null');
    const refused = await dragTo([300, 100]);
    assert.ok(refused.some((e) => e.type === 'dragover' && e.at === 'refuse'), JSON.stringify(refused));
    assert.ok(!refused.some((e) => e.type === 'drop'), JSON.stringify(refused));
    assert.strictEqual(refused[refused.length - 1].type, 'dragleave');
    assert.strictEqual(await js('dropped'), null);
  } finally {
    source.child.kill();
  }
  win.destroy();
});
