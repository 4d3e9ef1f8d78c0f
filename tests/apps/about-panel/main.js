'use strict';

// showAboutPanel() opens the desktop toolkit's about dialog from the stored
// options without waiting for it, and the dialog goes away when the user
// dismisses it.
const assert = require('node:assert');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { app } = require('kestrune');
const { check, failNow } = require('../support/check');

// A 16x16 opaque orange PNG for the logo.
function writePng(file) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(16, 0);
  header.writeUInt32BE(16, 4);
  header[8] = 8;
  header[9] = 2;
  const rows = Buffer.alloc(16 * (1 + 16 * 3));
  for (let y = 0; y < 16; y++) {
    for (let x = 0; x < 16; x++) rows.set([255, 128, 0], y * 49 + 1 + x * 3);
  }
  fs.writeFileSync(file, Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]));
}

function xdotool(...args) {
  return new Promise((resolve, reject) => {
    execFile('xdotool', args, { timeout: 20000 }, (error, stdout) =>
      (error ? reject(error) : resolve(stdout.trim())));
  });
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// The visible window named `name`; other tests' windows come and go on the
// same display, which can make one search fail, so it is asked again.
async function findWindow(name) {
  for (let i = 0; i < 200; i++) {
    try {
      const found = await xdotool('search', '--onlyvisible', '--name', name);
      if (found) return found.split('\n')[0];
    } catch {}
    await sleep(100);
  }
  throw new Error(`no window ${name}`);
}

async function isShown(name) {
  for (let i = 0; i < 5; i++) {
    try {
      return (await xdotool('search', '--onlyvisible', '--name', name)) !== '';
    } catch (error) {
      // Nothing found (status 1) answers; a window that vanished during the
      // search does not.
      if (error.code === 1 && !/BadWindow/.test(error.message)) return false;
    }
    await sleep(50);
  }
  return true;
}

// Presses Escape in the dialog as a user would, until it has gone: another
// window may take the focus in between. Rejects after about 10 s.
async function dismiss(name) {
  for (let i = 0; i < 10; i++) {
    if (!(await isShown(name))) return;
    try {
      // Real key events: the toolkit ignores the ones sent to a window.
      const window = await findWindow(name);
      await xdotool('windowactivate', '--sync', window, 'key', 'Escape');
    } catch {}
    for (let j = 0; j < 10 && (await isShown(name)); j++) await sleep(100);
  }
  if (await isShown(name)) throw new Error(`${name} is still shown`);
}

app.whenReady().then(async () => {
  const icon = path.join(process.env.KESTRUNE_TEST_TMP, 'logo.png');
  writePng(icon);
  app.setAboutPanelOptions({
    applicationName: 'Panel Test',
    applicationVersion: '9.8.7',
    copyright: 'Copyright the testers',
    website: 'https://example.com/panel',
    iconPath: icon,
    authors: ['Ada', 7, 'Bob'],
  });
  check(() => assert.strictEqual(app.showAboutPanel(), undefined))();
  // The toolkit titles it after the program name.
  const window = await findWindow('^About Panel Test$');
  check(() => assert.match(window, /^\d+$/))();
  await dismiss('^About Panel Test$');

  // New options make a new panel; authors without any text are left out.
  app.setAboutPanelOptions({ applicationName: 'Second Panel', authors: [1, 2] });
  app.showAboutPanel();
  await findWindow('^About Second Panel$');
  await dismiss('^About Second Panel$');
  app.quit();
}).catch(failNow);
