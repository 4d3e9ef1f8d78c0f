'use strict';

// A window whose page stops answering says "unresponsive" once, and
// "responsive" when the page answers again; a disabled window (one that
// takes no input) does not say it hangs.
const assert = require('node:assert');
const path = require('node:path');
const { BrowserWindow } = require('kestrune');
const { waitFor, withTimeout, nextEvent, runWhenReady } = require('../support/gui');

runWhenReady(async () => {
  const win = new BrowserWindow({ show: false, width: 200, height: 150 });
  const events = [];
  win.on('unresponsive', () => events.push('unresponsive'));
  win.on('responsive', () => events.push('responsive'));
  // Both pages hang at the same time, each in its renderer.
  const disabled = new BrowserWindow({ show: false, width: 200, height: 150 });
  disabled.setEnabled(false);
  const disabledEvents = [];
  disabled.on('unresponsive', () => disabledEvents.push('unresponsive'));
  disabled.on('responsive', () => disabledEvents.push('responsive'));
  await withTimeout(Promise.all([win, disabled].map((w) =>
    w.loadFile(path.join(__dirname, 'busy.html')))), 'busy.html loaded twice');
  const disabledResponsive = nextEvent(disabled, 'responsive');
  // The hang detector waits 10 seconds; the page is busy for 13.
  const responsive = nextEvent(win, 'responsive');
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no responsive after the hang')), 40000);
    responsive.then(() => { clearTimeout(timer); resolve(); });
  });
  assert.deepStrictEqual(events, ['unresponsive', 'responsive']);
  // Recovery is told to every window.
  await withTimeout(disabledResponsive, 'the disabled window\'s responsive');
  assert.deepStrictEqual(disabledEvents, ['responsive']);
  await waitFor(() => win.getTitle() === 'done', 'the page finished its work');
  win.destroy();
  disabled.destroy();
});
