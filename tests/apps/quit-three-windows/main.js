'use strict';

// app.quit() with three windows, one of which refuses to close once: the
// other two close, the quit is cancelled and the refusing window stays;
// the next quit closes it and ends the application.
const assert = require('node:assert');
const { app, BaseWindow } = require('kestrune');
const { check } = require('../support/check');

const events = [];
let refuse = true;

app.on('before-quit', () => events.push('before-quit'));
app.on('will-quit', () => events.push('will-quit'));
app.on('window-all-closed', () => events.push('window-all-closed'));
app.on('quit', check(() => {
  events.push('quit');
  assert.deepStrictEqual(events, [
    'before-quit', 'close:1', 'closed:1', 'close:2', 'close:3', 'closed:3',
    'before-quit', 'close:2', 'closed:2', 'will-quit', 'quit',
  ]);
}));

app.whenReady().then(check(() => {
  const windows = [1, 2, 3].map((n) => {
    const win = new BaseWindow({ show: n !== 3, width: 200, height: 120 });
    win.on('close', (event) => {
      events.push(`close:${n}`);
      if (n === 2 && refuse) {
        refuse = false;
        event.preventDefault();
      }
    });
    win.on('closed', () => events.push(`closed:${n}`));
    return win;
  });
  app.quit();
  setTimeout(check(() => {
    // Still running, with the window that refused.
    assert.deepStrictEqual(events.slice(-1), ['closed:3']);
    assert.deepStrictEqual(BaseWindow.getAllWindows(), [windows[1]]);
    assert.strictEqual(windows[1].isDestroyed(), false);
    app.quit();
  }), 200);
}));
