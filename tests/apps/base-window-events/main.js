'use strict';

// The events of BaseWindow in the order the window manager's changes
// produce them: show, focus and blur between two windows, resizes and
// moves, maximize then full screen, a close prevented and then allowed,
// and the life of a window's JavaScript object around `closed`.
const assert = require('node:assert');
const { BaseWindow } = require('kestrune');
const { sleep, xdotool, waitFor, nextEvent, withTimeout, runWhenReadyOnPrivateX } = require('../support/gui');

const EVENTS = [
  'show', 'hide', 'focus', 'blur', 'resize', 'move', 'maximize', 'unmaximize',
  'minimize', 'restore', 'enter-full-screen', 'leave-full-screen', 'close', 'closed',
];

// Records "<name>:<event>" for every event of `win` in `log`.
function record(win, name, log) {
  for (const event of EVENTS) {
    win.on(event, (e) => {
      assert.strictEqual(e.constructor.name, 'Event');
      log.push(`${name}:${event}`);
    });
  }
}

const since = (log, start) => log.slice(start);

runWhenReadyOnPrivateX(__dirname, async () => {
  const log = [];
  const a = new BaseWindow({ show: false, x: 40, y: 40, width: 300, height: 200 });
  const b = new BaseWindow({ show: false, x: 600, y: 40, width: 300, height: 200 });
  record(a, 'a', log);
  record(b, 'b', log);
  assert.strictEqual(b.id, a.id + 1);
  assert.strictEqual(BaseWindow.getFocusedWindow(), undefined);

  // show is emitted at once; focus after the current task.
  a.show();
  assert.deepStrictEqual(log, ['a:show']);
  await waitFor(() => log.includes('a:focus'), 'a to gain the focus');
  assert.strictEqual(BaseWindow.getFocusedWindow(), a);

  let mark = log.length;
  b.show();
  await waitFor(() => log.includes('b:focus') && log.lastIndexOf('a:blur') >= mark,
    'the focus to move to b');
  const moved = since(log, mark);
  assert.strictEqual(moved[0], 'b:show');
  assert.ok(moved.indexOf('a:blur') < moved.indexOf('b:focus'), moved.join(' '));
  assert.strictEqual(BaseWindow.getFocusedWindow(), b);

  mark = log.length;
  a.focus();
  await waitFor(() => since(log, mark).includes('a:focus'), 'the focus to come back');
  assert.deepStrictEqual(since(log, mark).filter((e) => /focus|blur/.test(e)),
    ['b:blur', 'a:focus']);

  // A resize emits resize; a pure move emits move and no resize.
  mark = log.length;
  a.setSize(420, 260);
  await waitFor(() => since(log, mark).includes('a:resize'), 'a resize');
  assert.deepStrictEqual(a.getSize(), [420, 260]);
  await sleep(200);
  mark = log.length;
  const [x, y] = a.getPosition();
  a.setPosition(x + 30, y + 20);
  await waitFor(() => since(log, mark).includes('a:move'), 'a move');
  await sleep(300);
  assert.ok(!since(log, mark).includes('a:resize'), since(log, mark).join(' '));

  // Maximize, then full screen, then back.
  mark = log.length;
  a.maximize();
  await waitFor(() => since(log, mark).includes('a:maximize'), 'maximize');
  a.setFullScreen(true);
  await waitFor(() => since(log, mark).includes('a:enter-full-screen'), 'full screen');
  // The window manager's state goes from maximized to full screen.
  const states = since(log, mark).filter((e) => !/resize|move|focus|blur/.test(e));
  assert.deepStrictEqual(states, ['a:maximize', 'a:unmaximize', 'a:enter-full-screen']);
  assert.strictEqual(a.isFullScreen(), true);
  mark = log.length;
  a.setFullScreen(false);
  await waitFor(() => since(log, mark).includes('a:leave-full-screen'), 'leaving full screen');
  assert.strictEqual(a.isFullScreen(), false);

  // Minimize and restore; the level; hiding.
  mark = log.length;
  a.minimize();
  await waitFor(() => since(log, mark).includes('a:minimize'), 'minimize');
  a.restore();
  await waitFor(() => since(log, mark).includes('a:restore'), 'restore');
  const levels = [];
  a.on('always-on-top-changed', (event, onTop) => levels.push(onTop));
  a.setAlwaysOnTop(true);
  a.setAlwaysOnTop(true);
  a.setAlwaysOnTop(false);
  assert.deepStrictEqual(levels, [true, false]);

  // The mouse's back and forward buttons are application commands; other
  // buttons are none.
  const commands = [];
  a.on('app-command', (event, command) => commands.push(command));
  await waitFor(() => a.isFocused(), 'a to be focused again');
  // The window manager may still be restoring the window (it animates
  // it): clicks then miss it.
  await sleep(300);
  const bounds = a.getContentBounds();
  xdotool('mousemove', bounds.x + 20, bounds.y + 20);
  for (const button of [8, 1, 9, 3]) xdotool('click', button);
  await waitFor(() => commands.length >= 2, 'the application commands');
  await sleep(100);
  assert.deepStrictEqual(commands, ['browser-backward', 'browser-forward']);
  // So are the keyboard's browser keys, once a stroke; other keys are none.
  xdotool('key', 'XF86Back', 'a', 'XF86Forward', 'XF86Back');
  await waitFor(() => commands.length >= 5, 'the keyboard\'s application commands');
  await sleep(100);
  assert.deepStrictEqual(commands.slice(2),
    ['browser-backward', 'browser-forward', 'browser-backward']);

  mark = log.length;
  b.hide();
  assert.deepStrictEqual(since(log, mark).filter((e) => e === 'b:hide'), ['b:hide']);

  // A prevented close keeps the window; the next one closes it.
  let refuse = true;
  a.on('close', (event) => {
    if (refuse) event.preventDefault();
  });
  mark = log.length;
  a.close();
  await sleep(100);
  assert.deepStrictEqual(since(log, mark), ['a:close']);
  assert.ok(BaseWindow.getAllWindows().includes(a));
  assert.strictEqual(a.isDestroyed(), false);

  refuse = false;
  const id = a.id;
  const closed = withTimeout(new Promise((resolve) => a.once('closed', () => {
    // Inside `closed` the object is already a destroyed shell.
    assert.strictEqual(a.isDestroyed(), true);
    assert.strictEqual(BaseWindow.fromId(id), null);
    assert.ok(!BaseWindow.getAllWindows().includes(a));
    assert.throws(() => a.getTitle(), { name: 'TypeError', message: 'Object has been destroyed' });
    assert.throws(() => a.id, { name: 'TypeError', message: 'Object has been destroyed' });
    resolve();
  })), 'closed');
  mark = log.length;
  a.close();
  await closed;
  assert.deepStrictEqual(since(log, mark).filter((e) => e.startsWith('a:close')),
    ['a:close', 'a:closed']);
  await sleep(100);
  // Nothing else comes from a closed window: no queued blur or focus.
  assert.deepStrictEqual(since(log, mark).filter((e) => e.startsWith('a:')),
    ['a:close', 'a:closed']);

  // destroy(): closed once and no close.
  mark = log.length;
  b.destroy();
  b.destroy();
  await sleep(100);
  assert.deepStrictEqual(since(log, mark).filter((e) => e.startsWith('b:close')), ['b:closed']);
  assert.strictEqual(b.isDestroyed(), true);

  // A window shown and destroyed within one task never emits focus.
  const c = new BaseWindow({ show: false });
  const cId = c.id;
  let cFocus = 0;
  c.on('focus', () => cFocus++);
  c.show();
  c.focus();
  c.destroy();
  await sleep(300);
  assert.strictEqual(cFocus, 0);

  // Ids are never given again.
  const d = new BaseWindow({ show: false });
  assert.ok(d.id > cId);

  // Children of the parent option, until they close.
  const child = new BaseWindow({ show: false, parent: d });
  assert.strictEqual(child.getParentWindow(), d);
  assert.deepStrictEqual(d.getChildWindows(), [child]);
  const childClosed = nextEvent(child, 'closed');
  child.close();
  await withTimeout(childClosed, 'the child to close');
  assert.deepStrictEqual(d.getChildWindows(), []);
  // A parent that is no window is ignored.
  const orphan = new BaseWindow({ show: false, parent: {} });
  assert.strictEqual(orphan.getParentWindow(), null);
  // Non-object options are no options.
  const plain = new BaseWindow(42);
  assert.strictEqual(plain.isVisible(), true);
  plain.destroy();

  // An offscreen page's window has no frame: written into the caller's
  // options.
  const options = { show: false, webPreferences: { offscreen: true } };
  const offscreen = new BaseWindow(options);
  assert.strictEqual(options.frame, false);
  // A bad icon is a warning, not an error.
  const noIcon = new BaseWindow({ show: false, icon: '/nonexistent.png' });
  for (const win of [d, orphan, offscreen, noIcon]) win.destroy();
  assert.deepStrictEqual(BaseWindow.getAllWindows(), []);
});
