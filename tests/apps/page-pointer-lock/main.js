'use strict';

// An element of a page locks the pointer: only with the user's activation
// (unless the page itself let its last lock go) and the "pointerLock"
// permission. While locked the browser holds the X pointer in the window,
// the page gets only movementX/Y at the place the pointer was locked at
// and every button goes to the locked element; Escape gives the pointer
// back where it was, and exitPointerLock() lets it go.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { xdotool, sleep, waitFor, withTimeout, runWhenReadyOnPrivateX } =
  require('../support/gui');

const pointer = () => {
  const out = xdotool('getmouselocation').toString();
  return [Number(/x:(\d+)/.exec(out)[1]), Number(/y:(\d+)/.exec(out)[1])];
};

runWhenReadyOnPrivateX(__dirname, async () => {
  const win = new BrowserWindow({ x: 60, y: 50, width: 360, height: 260,
    useContentSize: true, show: false });
  win.removeMenu();
  const contents = win.webContents;
  await withTimeout(contents.loadFile(path.join(__dirname, 'pages', 'page.html')),
    'the page');
  win.show();
  await waitFor(() => win.isVisible(), 'the window shown');
  win.focus();
  await sleep(300);
  const content = win.getContentBounds();
  const js = (code, gesture) =>
    withTimeout(contents.executeJavaScript(code, gesture), code.slice(0, 50));
  const request = (gesture) => js(`document.getElementById('target').requestPointerLock()
    .then(() => 'locked', (e) => e.name)`, gesture);
  const state = () => js(`({
    element: document.pointerLockElement && document.pointerLockElement.id,
    log: log.splice(0),
  })`);
  const asked = [];
  session.defaultSession.setPermissionRequestHandler((wc, permission, callback, details) => {
    asked.push([wc === contents, permission, details.isMainFrame]);
    callback(permission !== 'pointerLock' || !global.refusePointerLock);
  });

  // Moves of a free pointer tell how far it went.
  xdotool('mousemove', content.x + 50, content.y + 50);
  await waitFor(async () => (await js('moves.length')) > 0, 'the first move');
  await js('moves.length = 0');
  xdotool('mousemove', content.x + 57, content.y + 46);
  await waitFor(async () => (await js('moves.length')) > 0, 'the second move');
  assert.deepStrictEqual(await js('moves.splice(0)'), [['target', 7, -4, 57, 46]]);

  // Without the user's activation, or with the permission refused: no lock.
  assert.strictEqual(await request(false), 'NotAllowedError');
  assert.deepStrictEqual(await state(), { element: null, log: ['pointerlockerror:none'] });
  assert.deepStrictEqual(asked, [], 'the application is not asked without activation');
  global.refusePointerLock = true;
  assert.strictEqual(await request(true), 'NotAllowedError');
  assert.deepStrictEqual(await state(), { element: null, log: ['pointerlockerror:none'] });
  assert.deepStrictEqual(asked.splice(0), [[true, 'pointerLock', true]]);
  global.refusePointerLock = false;

  // Granted: the element has the pointer.
  assert.strictEqual(await request(true), 'locked');
  assert.deepStrictEqual(asked.splice(0), [[true, 'pointerLock', true]]);
  assert.deepStrictEqual(await state(), { element: 'target', log: ['pointerlockchange:target'] });
  await js('moves.length = 0');

  // The pointer moves: the page hears how far, always at the same place,
  // and the X pointer stays in the window however far it goes.
  const centre = [content.x + (content.width >> 1), content.y + (content.height >> 1)];
  await waitFor(() => {
    const [x, y] = pointer();
    return x === centre[0] && y === centre[1];
  }, 'the pointer held at the centre of the page');
  xdotool('mousemove_relative', '--', 30, 20);
  await waitFor(async () => (await js('moves.length')) > 0, 'a locked move');
  xdotool('mousemove_relative', '--', 250, -5);
  await waitFor(async () => (await js('moves.length')) > 1, 'a long locked move');
  await sleep(200);
  const moves = await js('moves.splice(0)');
  assert.deepStrictEqual(moves, [['target', 30, 20, 57, 46], ['target', 250, -5, 57, 46]]);
  await waitFor(() => {
    const [x, y] = pointer();
    return x === centre[0] && y === centre[1];
  }, 'the pointer brought back to the centre');
  // A click goes to the locked element wherever the pointer is.
  xdotool('mousemove_relative', '--', 150, 0);
  xdotool('click', '1');
  await waitFor(async () => (await js('log.length')) >= 2, 'the locked click');
  assert.deepStrictEqual(await state(),
    { element: 'target', log: ['mousedown:target', 'click:target'] });

  // Escape: the user takes the pointer back, to where it was locked.
  xdotool('key', 'Escape');
  await waitFor(async () => (await js('log.length')) > 0, 'the lock ended');
  assert.deepStrictEqual(await state(), { element: null, log: ['pointerlockchange:none'] });
  assert.deepStrictEqual(pointer(), [content.x + 57, content.y + 46]);

  // The page lets go by itself: then it may lock again without the user
  // (once the user's last activation has run out).
  assert.strictEqual(await request(true), 'locked');
  assert.strictEqual(await js(`new Promise((resolve) => {
    document.addEventListener('pointerlockchange', () => resolve(
      document.pointerLockElement === null), { once: true });
    document.exitPointerLock();
  })`), true);
  assert.deepStrictEqual(await state(), { element: null,
    log: ['pointerlockchange:target', 'pointerlockchange:none'] });
  await sleep(5200);
  assert.strictEqual(await request(false), 'locked');
  // Taken back by the user: the page needs the user again.
  xdotool('key', 'Escape');
  await waitFor(async () => (await js('log.length')) > 1, 'the lock ended by Escape');
  assert.deepStrictEqual(await state(), { element: null,
    log: ['pointerlockchange:target', 'pointerlockchange:none'] });
  assert.strictEqual(await request(false), 'NotAllowedError');
  assert.deepStrictEqual(await state(), { element: null, log: ['pointerlockerror:none'] });
  assert.strictEqual(await request(true), 'locked');
  await js('log.length = 0');
  // The locked element leaves its document: the page loses the lock.
  await js(`document.getElementById('target').remove(); 1`);
  await js('log.length = 0');
  xdotool('mousemove_relative', '--', 5, 5);
  await waitFor(async () => (await js('document.pointerLockElement')) === null &&
    (await js('log.includes("pointerlockchange:none")')), 'the lock gone with its element');
  await waitFor(() => {
    const [x, y] = pointer();
    return x !== centre[0] || y !== centre[1];
  }, 'the pointer given back');
  // Each lock the browser gave was the application's to refuse.
  assert.deepStrictEqual(asked.splice(0), [[true, 'pointerLock', true],
    [true, 'pointerLock', true], [true, 'pointerLock', true]]);

  // A window closed while its page holds the pointer gives it back and
  // takes nothing else with it.
  const second = new BrowserWindow({ x: 60, y: 50, width: 200, height: 150, show: false });
  second.removeMenu();
  await withTimeout(second.loadFile(path.join(__dirname, 'pages', 'page.html')), 'the page');
  second.show();
  await waitFor(() => second.isVisible(), 'the second window shown');
  second.focus();
  await waitFor(() => second.isFocused(), 'the second window focused');
  assert.strictEqual(await withTimeout(second.webContents.executeJavaScript(
    `document.getElementById('target').requestPointerLock().then(() => 'locked')`, true),
  'the lock in the second window'), 'locked');
  second.destroy();
  xdotool('mousemove_relative', '--', 40, 0);
  win.focus();
  await waitFor(() => win.isFocused(), 'the first window focused again');
  assert.strictEqual(await js('6 * 7'), 42);
  xdotool('mousemove', content.x + 10, content.y + 10);
  await waitFor(() => {
    const [x, y] = pointer();
    return x === content.x + 10 && y === content.y + 10;
  }, 'the pointer free to go anywhere');
  session.defaultSession.setPermissionRequestHandler(null);
});
