'use strict';

// Modal children: a shown modal child disables its parent until every
// modal child is hidden or closed, closing one focuses the parent, a
// parent disabled by setEnabled(false) stays so; the parent link is the
// child's WM_TRANSIENT_FOR on the X server.
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const { BaseWindow } = require('kestrune');
const { sleep, waitFor, nextEvent, withTimeout, runWhenReady } = require('../support/gui');

const xid = (win) => win.getNativeWindowHandle().readUInt32LE(0);
const xprop = (win, property) =>
  execFileSync('xprop', ['-id', String(xid(win)), property]).toString();
// Requests reach the X server once the event loop runs.
const transientFor = async (win) => {
  await sleep(50);
  const match = /window id # (0x[0-9a-f]+)/.exec(xprop(win, 'WM_TRANSIENT_FOR'));
  return match ? Number(match[1]) : null;
};
const rootWindow = () =>
  Number(/window id # (0x[0-9a-f]+)/.exec(
    execFileSync('xwininfo', ['-root']).toString().replace('Window id: ', 'window id # '))[1]);

async function closeAndWait(win) {
  const closed = nextEvent(win, 'closed');
  win.close();
  await withTimeout(closed, 'the window to close');
}

runWhenReady(async () => {
  const parent = new BaseWindow({ x: 40, y: 40, width: 400, height: 300 });
  await waitFor(() => parent.isFocused(), 'the parent to gain the focus');

  // One modal child.
  const first = new BaseWindow({ parent, modal: true, show: false, width: 200, height: 100 });
  assert.strictEqual(first.isModal(), true);
  assert.strictEqual(parent.isEnabled(), true);
  first.showInactive();
  assert.strictEqual(first.isVisible(), false, 'a modal window is never shown inactive');
  first.show();
  assert.strictEqual(parent.isEnabled(), false);
  assert.strictEqual(await transientFor(first), xid(parent));
  await waitFor(() => /_NET_WM_STATE_MODAL/.test(xprop(first, '_NET_WM_STATE')),
    'the modal state');
  first.hide();
  assert.strictEqual(parent.isEnabled(), true);
  first.show();
  assert.strictEqual(parent.isEnabled(), false);

  // A second one: the parent stays disabled until both are gone; hiding
  // and then closing counts once.
  const second = new BaseWindow({ parent, modal: true, show: false, width: 200, height: 100 });
  second.show();
  second.hide();
  assert.strictEqual(parent.isEnabled(), false);
  await closeAndWait(second);
  assert.strictEqual(parent.isEnabled(), false);
  await closeAndWait(first);
  assert.strictEqual(parent.isEnabled(), true);
  await waitFor(() => parent.isFocused(), 'the parent to get the focus back');

  // setEnabled(false) outlives a modal child.
  parent.setEnabled(false);
  const third = new BaseWindow({ parent, modal: true, show: false });
  third.show();
  await closeAndWait(third);
  assert.strictEqual(parent.isEnabled(), false);
  parent.setEnabled(true);
  assert.strictEqual(parent.isEnabled(), true);

  // The parent link of a window that is not modal can change.
  const other = new BaseWindow({ show: false });
  const child = new BaseWindow({ show: false });
  child.setParentWindow(parent);
  assert.strictEqual(child.getParentWindow(), parent);
  assert.deepStrictEqual(parent.getChildWindows(), [child]);
  assert.strictEqual(await transientFor(child), xid(parent));
  child.setParentWindow(other);
  assert.deepStrictEqual(parent.getChildWindows(), []);
  assert.deepStrictEqual(other.getChildWindows(), [child]);
  assert.strictEqual(await transientFor(child), xid(other));
  child.setParentWindow(null);
  assert.strictEqual(child.getParentWindow(), null);
  assert.deepStrictEqual(other.getChildWindows(), []);
  assert.strictEqual(await transientFor(child), rootWindow());
  // A modal window keeps its parent.
  const fourth = new BaseWindow({ parent, modal: true, show: false });
  assert.throws(() => fourth.setParentWindow(other),
    { name: 'Error', message: 'Can not be called for modal window' });
  assert.strictEqual(fourth.getParentWindow(), parent);

  // A modal child outlives its parent: hiding, showing and closing it
  // afterwards touch no window that is gone.
  const shortLived = new BaseWindow({ show: false });
  const survivor = new BaseWindow({ parent: shortLived, modal: true, show: false });
  survivor.show();
  assert.strictEqual(shortLived.isEnabled(), false);
  shortLived.destroy();
  await sleep(100);
  survivor.hide();
  survivor.show();
  assert.strictEqual(survivor.getParentWindow().isDestroyed(), true);
  await closeAndWait(survivor);
  // ... also right after the parent closed, before it is deleted.
  const closing = new BaseWindow({ show: false });
  const early = new BaseWindow({ parent: closing, modal: true, show: false });
  early.show();
  closing.destroy();
  early.hide();
  early.show();
  await closeAndWait(early);

  for (const win of [fourth, child, other, parent]) win.destroy();
});
