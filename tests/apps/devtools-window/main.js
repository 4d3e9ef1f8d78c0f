'use strict';

// The DevTools window of a page: docked on each side or in a window of its
// own, the front end served from the devtools scheme and laid out by our
// engine, its embedder messages answered and checked, its dock side and
// window bounds kept across openings, and the scheme and the messages
// refused to ordinary pages.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { BrowserWindow } = require('kestrune');
const { runWhenReady, waitFor, withTimeout, nextEvent, captureWindowById, sleep } =
  require('../support/gui');

const kPage = 'data:text/html,<style>html,body{margin:0;height:100%;background:rgb(0,0,255)}</style><body></body>';

// Opens DevTools and waits until the front end has built its main view and
// told its embedder it loaded.
async function openFrontEnd(contents, options) {
  if (options === undefined) contents.openDevTools();
  else contents.openDevTools(options);
  await waitFor(() => contents.isDevToolsOpened(), 'DevTools to open');
  const devtools = contents.devToolsWebContents;
  assert.ok(devtools, 'the front end has a page object');
  let ready = false;
  await waitFor(() => {
    devtools.executeJavaScript('!!(self.UI && UI.inspectorView && UI.inspectorView.element.isConnected)')
      .then((yes) => { ready = yes; }, () => {});
    return ready;
  }, 'the front end\'s main view');
  return devtools;
}

const rootWindow = () =>
  execFileSync('xwininfo', ['-root']).toString().match(/Window id: (0x[0-9a-f]+)/)[1];

// Where the Elements tree shows the tag name "body" (in the front end's
// page, which spans the window's content), or null while it is not laid
// out. The tree lives in shadow roots.
const kBodyTagRect = `(() => {
  const stack = [document];
  while (stack.length) {
    const root = stack.pop();
    for (const el of root.querySelectorAll('*')) {
      if (el.shadowRoot) stack.push(el.shadowRoot);
      if (el.classList.contains('webkit-html-tag-name') && el.textContent === 'body') {
        const r = el.getBoundingClientRect();
        if (r.width > 0 && r.height > 0) {
          return { x: Math.floor(r.x), y: Math.floor(r.y),
                   width: Math.ceil(r.width), height: Math.ceil(r.height) };
        }
      }
    }
  }
  return null;
})()`;
// Text on the tree's white: its tag names are purple to mauve.
const isInk = ([r, g, b]) => r < 215 && g < 200 && b < 215;

const innerSize = (contents) => contents.executeJavaScript('[innerWidth, innerHeight]');
const isBlue = ([r, g, b]) => r < 40 && g < 40 && b > 200;

// Where the page's blue shows in the window for each docked side: a
// point that is page and one that is DevTools (fractions of the size).
const kDocked = [
  { mode: 'right', page: [0.1, 0.5], devtools: [0.9, 0.5] },
  { mode: 'left', page: [0.9, 0.5], devtools: [0.1, 0.5] },
  { mode: 'bottom', page: [0.5, 0.1], devtools: [0.5, 0.9] },
];

async function checkDocked(win, title) {
  const contents = win.webContents;
  for (const { mode, page, devtools } of kDocked) {
    let opened = 0;
    const count = () => { opened++; };
    contents.on('devtools-opened', count);
    const front = await openFrontEnd(contents, { mode });
    contents.off('devtools-opened', count);
    assert.strictEqual(opened, 1, 'devtools-opened once');
    assert.match(front.getURL(), /^devtools:\/\/devtools\/bundled\/devtools_app\.html\?.*can_dock=true/);
    // The front end places the page in part of the window.
    const [width, height] = win.getContentSize();
    await waitFor(async () => {
      const [w, h] = await innerSize(contents);
      return mode === 'bottom' ? (h < height && w === width) : (w < width && h === height);
    }, `the page beside DevTools (${mode})`);
    // The Elements panel below the tabs shows the page's tree: the tag
    // name of its body is painted where it was laid out.
    let tag = null;
    await waitFor(async () => {
      tag = await front.executeJavaScript(kBodyTagRect).catch(() => null);
      return tag !== null;
    }, `the Elements tree laid out (${mode})`);
    await sleep(300);
    // The screen's pixels where the window's content is.
    const shot = captureWindowById(rootWindow());
    const area = win.getContentBounds();
    const at = ([fx, fy]) => shot.rgb(area.x + Math.floor(area.width * fx),
      area.y + Math.floor(area.height * fy));
    assert.ok(isBlue(at(page)), `${mode}: the page shows at ${page}: ${at(page)}`);
    assert.ok(!isBlue(at(devtools)), `${mode}: DevTools shows at ${devtools}: ${at(devtools)}`);
    let tagPixels = 0;
    for (let y = tag.y; y < tag.y + tag.height; y++) {
      for (let x = tag.x; x < tag.x + tag.width; x++) {
        if (isInk(shot.rgb(area.x + x, area.y + y))) tagPixels++;
      }
    }
    assert.ok(tagPixels > 0, `${mode}: the Elements tree is painted at ${JSON.stringify(tag)}`);
    if (process.env.KESTRUNE_DEVTOOLS_SHOTS) {
      const id = win.getNativeWindowHandle().readUInt32LE(0);
      execFileSync('sh', ['-c', `xwd -silent -id ${id} | convert xwd:- ${process.env.KESTRUNE_DEVTOOLS_SHOTS}/${mode}.png`]);
    }
    const closed = nextEvent(contents, 'devtools-closed');
    contents.closeDevTools();
    await withTimeout(closed, `devtools-closed (${mode})`);
    assert.strictEqual(contents.isDevToolsOpened(), false);
    assert.strictEqual(contents.devToolsWebContents, null);
    await waitFor(async () => (await innerSize(contents))[0] === width, 'the page back at full width');
  }

  // Opened again without a side: the side the front end stored last time.
  await openFrontEnd(contents);
  const [width, height] = win.getContentSize();
  await waitFor(async () => {
    const [w, h] = await innerSize(contents);
    return h < height && w === width;
  }, 'the page above DevTools as last time');
  contents.closeDevTools();
  await waitFor(() => !contents.isDevToolsOpened(), 'DevTools to close');
}

const windowGeometry = (name) => {
  const id = execFileSync('xdotool', ['search', '--name', `^${name}$`]).toString().trim().split('\n')[0];
  const out = execFileSync('xdotool', ['getwindowgeometry', '--shell', id]).toString();
  const value = (key) => Number(out.match(new RegExp(`${key}=(\\d+)`))[1]);
  return { id, width: value('WIDTH'), height: value('HEIGHT') };
};

async function checkUndocked(win) {
  const contents = win.webContents;
  const title = 'Tools of the test';
  const front = await openFrontEnd(contents, { mode: 'detach', title });
  assert.match(front.getURL(), /can_dock=&/);
  await waitFor(() => {
    try { return windowGeometry(title).width > 0; } catch { return false; }
  }, 'the DevTools window');
  // The page keeps its whole window.
  const [width, height] = win.getContentSize();
  assert.deepStrictEqual(await innerSize(contents), [width, height]);
  // Its size is kept for the next opening.
  const { id } = windowGeometry(title);
  execFileSync('xdotool', ['windowsize', id, '640', '480']);
  await waitFor(() => windowGeometry(title).width === 640, 'the window resized');
  // The window manager's word reaches the browser after the X server's.
  await sleep(500);
  contents.closeDevTools();
  await waitFor(() => !contents.isDevToolsOpened(), 'DevTools to close');
  const reopened = await openFrontEnd(contents, { mode: 'detach', title });
  let geometry;
  await waitFor(() => {
    try {
      geometry = windowGeometry(title);
      return geometry.width === 640 && geometry.height === 480;
    } catch { return false; }
  }, 'the window at its kept size').catch((error) => {
    throw new Error(`${error.message}: ${JSON.stringify(geometry)}`);
  });
  return reopened;
}

// Embedder messages from the front end: answered when they ask for an
// answer and are well formed; dropped otherwise.
const kMessages = [
  { message: { id: 1, method: 'setPreference', params: ['testKey', 'testValue'] }, ack: null },
  { message: { id: 2, method: 'getPreference', params: ['testKey'] }, ack: [2, 'testValue'] },
  { message: { id: 3, method: 'getPreference', params: ['absent'] }, ack: [3] },
  { message: { id: 4, method: 'getPreference', params: [4] }, ack: null },
  { message: { id: 5, method: 'getSyncInformation' }, ack: [5, { isSyncActive: false }] },
  { message: { id: 6, method: 'getSyncInformation', params: [1] }, ack: null },
  { message: { id: 7, method: 'noSuchMessage', params: [] }, ack: null },
  { message: { id: 8, method: 'save', params: ['a', 'b'] }, ack: null },
  { message: { id: 9, method: 42, params: [] }, ack: null },
  { message: { id: 10, method: 'getPreference', params: 'testKey' }, ack: null },
  { message: { id: 11, method: 'removePreference', params: ['testKey'] }, ack: null },
  { message: { id: 12, method: 'getPreference', params: ['testKey'] }, ack: [12] },
];

async function checkEmbedderMessages(front) {
  const acks = await front.executeJavaScript(`(async () => {
    const acks = [];
    const original = DevToolsAPI.embedderMessageAck;
    DevToolsAPI.embedderMessageAck = function (...args) {
      acks.push(args);
      return original.apply(this, args);
    };
    for (const { message } of ${JSON.stringify(kMessages)}) {
      DevToolsHost.sendMessageToEmbedder(JSON.stringify(message));
    }
    // A last message with an answer: every answer before it has come.
    DevToolsHost.sendMessageToEmbedder(JSON.stringify({ id: 99, method: 'getSyncInformation' }));
    for (let i = 0; i < 200 && !acks.some((a) => a[0] === 99); i++) {
      await new Promise((r) => setTimeout(r, 25));
    }
    DevToolsAPI.embedderMessageAck = original;
    return acks.filter((a) => a[0] !== 99);
  })()`);
  const expected = kMessages.filter((c) => c.ack).map((c) => c.ack);
  assert.deepStrictEqual(acks, expected);
}

async function checkRefusedToPages() {
  const win = new BrowserWindow({
    show: true, width: 400, height: 300,
    webPreferences: { nodeIntegration: true, contextIsolation: false },
  });
  try {
    await win.loadURL('data:text/html,<p>ordinary</p>');
    // The scheme serves nothing to an ordinary page.
    const fetched = await win.webContents.executeJavaScript(
      "fetch('devtools://devtools/bundled/devtools_app.html').then((r) => 'status ' + r.status, (e) => 'refused')");
    assert.strictEqual(fetched, 'refused');
    await assert.rejects(win.loadURL('devtools://devtools/bundled/devtools_app.html'));
    // A page that sends embedder messages loses its renderer; the browser
    // goes on.
    await win.loadURL('data:text/html,<p>hostile</p>');
    const gone = nextEvent(win.webContents, 'render-process-gone');
    win.webContents.executeJavaScript(`process._linkedBinding('kestrune_renderer_ipc').ipc.send(
      true, 'DEVTOOLS_EMBEDDER_MESSAGE', [JSON.stringify({ id: 1, method: 'loadCompleted' })]); 1`)
      .catch(() => {});
    const [, details] = await withTimeout(gone, 'the hostile renderer to go');
    assert.notStrictEqual(details.reason, 'clean-exit');
  } finally {
    win.destroy();
  }
}

runWhenReady(async () => {
  const frontEnd = path.join(path.dirname(process.env.KESTRUNE_EXE || process.execPath),
    'resources', 'devtools_frontend', 'devtools_app.html');
  assert.ok(fs.existsSync(frontEnd), `${frontEnd} is missing: run tools/setup and build`);
  const title = 'DevTools test page';
  const win = new BrowserWindow({ show: true, width: 900, height: 600, title });
  win.on('page-title-updated', (event) => event.preventDefault());
  try {
    await win.loadURL(kPage);
    await checkDocked(win, title);
    const front = await checkUndocked(win);
    await checkEmbedderMessages(front);
    win.webContents.closeDevTools();
    await checkRefusedToPages();
  } finally {
    win.destroy();
  }
});
