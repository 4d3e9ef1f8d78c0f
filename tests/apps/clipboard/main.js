'use strict';

// clipboard on the X clipboard and the primary selection: every format
// round trip in this process, the same read by a second process while
// this one owns the data, this process reading what a second one owns
// (large data included), and a read that waits for a slow owner without
// letting any script run meanwhile.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { app, clipboard, nativeImage } = require('kestrune');
const { check, failNow } = require('../support/check');
const { runOnPrivateX } = require('../support/private-x');

const kBuffers = [undefined, 'selection'];
const kLarge = Buffer.alloc(3 * 1024 * 1024);
for (let i = 0; i < kLarge.length; i++) kLarge[i] = (i * 31 + (i >> 12)) & 0xFF;

// A 3 x 2 picture with a translucent pixel, as premultiplied BGRA.
function picture() {
  const pixels = Buffer.from([
    0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255,
    10, 20, 30, 255, 40, 40, 40, 128, 90, 80, 70, 255,
  ]);
  return nativeImage.createFromBitmap(pixels, { width: 3, height: 2 });
}

function assertSameImage(actual, expected, what) {
  assert.deepStrictEqual(actual.getSize(), expected.getSize(), what);
  const a = actual.toBitmap();
  const b = expected.toBitmap();
  for (let i = 0; i < a.length; i++) {
    assert.ok(Math.abs(a[i] - b[i]) <= 1, `${what}: byte ${i} is ${a[i]}, expected ${b[i]}`);
  }
}

// What a reader sees of a buffer, in a form that survives JSON.
function snapshot(type) {
  const image = clipboard.readImage(type);
  return {
    formats: clipboard.availableFormats(type).sort(),
    text: clipboard.readText(type),
    html: clipboard.readHTML(type),
    rtf: clipboard.readRTF(type),
    image: image.isEmpty() ? null : image.toDataURL(),
  };
}

// Child roles: a reader prints what it sees; a writer owns data and
// answers commands on its standard input.
const role = process.env.CLIPBOARD_ROLE;
if (role === 'reader') {
  app.whenReady().then(() => {
    const seen = { clipboard: snapshot(), selection: snapshot('selection'),
      bookmark: clipboard.readBookmark(),
      // Found in the selection, where it alone is.
      large: clipboard.readBuffer('application/x-kestrune-large').equals(kLarge) };
    fs.writeSync(1, JSON.stringify(seen));
    app.exit(0);
  }, failNow);
  return;
}
if (role === 'writer') {
  app.whenReady().then(() => {
    clipboard.write({ text: 'from the writer ✓', html: '<p>writer</p>', bookmark: 'Writer' });
    clipboard.writeBuffer('application/x-kestrune-large', kLarge, 'selection');
    const lines = readline.createInterface({ input: process.stdin });
    lines.on('line', (line) => {
      if (line === 'image') {
        clipboard.write({ image: picture(), rtf: '{\\rtf1 writer}' }, 'selection');
        fs.writeSync(1, 'done\n');
      } else if (line === 'hold') {
        // Busy for a while: requests for the data wait until it is done.
        fs.writeSync(1, 'holding\n');
        Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 1500);
      } else if (line === 'exit') {
        app.exit(0);
      }
    });
    fs.writeSync(1, 'ready\n');
  }, failNow);
  return;
}

// Before ready the image cannot be read in the browser process.
assert.throws(() => clipboard.readImage(),
  { message: 'clipboard.readImage is available only after app ready in the main process' });

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'clipboard-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

function spawnRole(roleName, name) {
  return childProcess.spawn(process.execPath,
    [`--user-data-dir=${path.join(work, name)}`, __dirname], {
      env: { ...process.env, CLIPBOARD_ROLE: roleName },
      stdio: ['pipe', 'pipe', 'inherit'],
    });
}

const roundTrips = check(() => {
  for (const type of kBuffers) {
    const what = type || 'clipboard';
    clipboard.writeText('plain text ✓\nsecond line', type);
    assert.strictEqual(clipboard.readText(type), 'plain text ✓\nsecond line', what);
    assert.ok(clipboard.has('text/plain', type), what);
    assert.deepStrictEqual(clipboard.availableFormats(type), ['text/plain'], what);

    clipboard.writeHTML('<b>bold ✓</b>', type);
    assert.strictEqual(clipboard.readHTML(type), '<b>bold ✓</b>', what);
    assert.strictEqual(clipboard.readText(type), '', `${what}: text went with the write`);

    clipboard.writeRTF('{\\rtf1\\ansi rich}', type);
    assert.strictEqual(clipboard.readRTF(type), '{\\rtf1\\ansi rich}', what);

    clipboard.writeImage(picture(), type);
    assertSameImage(clipboard.readImage(type), picture(), what);
    assert.deepStrictEqual(clipboard.availableFormats(type), ['image/png'], what);

    clipboard.writeBuffer('application/x-kestrune-test', Buffer.from([1, 2, 0, 255]), type);
    assert.ok(clipboard.has('application/x-kestrune-test', type), what);
    assert.deepStrictEqual([...clipboard.readBuffer('application/x-kestrune-test')], [1, 2, 0, 255], what);

    // Several formats in one write.
    clipboard.write({ text: 'all', html: '<i>all</i>', rtf: '{\\rtf1 all}', image: picture() }, type);
    assert.deepStrictEqual(clipboard.availableFormats(type).sort(),
      ['image/png', 'text/html', 'text/plain', 'text/rtf'], what);
    assert.strictEqual(clipboard.readText(type), 'all');
    assert.strictEqual(clipboard.readHTML(type), '<i>all</i>');
    assert.strictEqual(clipboard.readRTF(type), '{\\rtf1 all}');
    assertSameImage(clipboard.readImage(type), picture(), what);

    // A bookmark needs its text; alone it writes nothing.
    clipboard.write({ bookmark: 'alone' }, type);
    assert.strictEqual(clipboard.readText(type), 'all', what);

    clipboard.clear(type);
    assert.deepStrictEqual(clipboard.availableFormats(type), [], what);
    assert.strictEqual(clipboard.readText(type), '', what);
    assert.strictEqual(clipboard.readImage(type).isEmpty(), true, what);
  }

  // Bookmarks live on the clipboard.
  clipboard.writeBookmark('A title ✓', 'https://example.com/a?b=c');
  assert.deepStrictEqual(clipboard.readBookmark(), { title: 'A title ✓', url: 'https://example.com/a?b=c' });
  clipboard.write({ text: 'https://example.com/', bookmark: 'Example' });
  assert.deepStrictEqual(clipboard.readBookmark(), { title: 'Example', url: 'https://example.com/' });
  assert.strictEqual(clipboard.readText(), 'https://example.com/');

  // The two are separate, and any type but "selection" is the clipboard.
  clipboard.writeText('on the clipboard');
  clipboard.writeText('in the selection', 'selection');
  assert.strictEqual(clipboard.readText(), 'on the clipboard');
  assert.strictEqual(clipboard.readText(7), 'on the clipboard');
  assert.strictEqual(clipboard.readText('selection'), 'in the selection');

  // A format found only in the selection is read from there.
  clipboard.writeBuffer('application/x-only-selected', Buffer.from('picked'), 'selection');
  assert.strictEqual(clipboard.read('application/x-only-selected'), 'picked');
  assert.strictEqual(clipboard.readBuffer('application/x-only-selected').toString(), 'picked');

  // HTML from other programs: fragment markers, and UTF-16.
  clipboard.writeBuffer('text/html',
    Buffer.from('<html><body><!--StartFragment--><u>part</u><!--EndFragment--></body></html>'));
  assert.strictEqual(clipboard.readHTML(), '<u>part</u>');
  clipboard.writeBuffer('text/html',
    Buffer.concat([Buffer.from([0xFF, 0xFE]), Buffer.from('<s>wide ✓</s>', 'utf16le')]));
  assert.strictEqual(clipboard.readHTML(), '<s>wide ✓</s>');

  // A write that has nothing to write leaves what was there.
  clipboard.writeText('kept');
  clipboard.writeImage(nativeImage.createEmpty());
  clipboard.write({ image: nativeImage.createEmpty() });
  clipboard.write({});
  assert.strictEqual(clipboard.readText(), 'kept');

  assert.strictEqual(clipboard.readFindText(), '');
  assert.strictEqual(clipboard.writeFindText('find'), undefined);
  assert.strictEqual(clipboard.readFindText(), '');
  assert.throws(() => clipboard.writeBuffer('application/x-kestrune-test', 'not a buffer'),
    { message: 'buffer must be a node Buffer' });
  assert.strictEqual(clipboard.readText(), 'kept');
  assert.throws(() => clipboard.writeText(5), TypeError);
  assert.throws(() => clipboard.write('text'), TypeError);
  assert.throws(() => clipboard.writeImage(42), TypeError);
});

// A second process reads what this one owns; this one keeps serving it
// meanwhile.
const secondProcessReads = check(async () => {
  // Each write replaces what the buffer held.
  clipboard.write({ text: 'shared ✓', html: '<em>shared</em>', bookmark: 'Shared',
    image: picture(), rtf: '{\\rtf1 shared}' });
  clipboard.writeBuffer('application/x-kestrune-large', kLarge, 'selection');
  const reader = spawnRole('reader', 'reader');
  let out = '';
  reader.stdout.on('data', (chunk) => { out += chunk; });
  const code = await new Promise((resolve) => reader.on('exit', resolve));
  assert.strictEqual(code, 0);
  const seen = JSON.parse(out);
  const image = seen.clipboard.image;
  delete seen.clipboard.image;
  assert.deepStrictEqual(seen.clipboard, {
    formats: ['image/png', 'text/html', 'text/plain', 'text/rtf', 'text/x-moz-url'],
    text: 'shared ✓', html: '<em>shared</em>', rtf: '{\\rtf1 shared}',
  });
  assertSameImage(nativeImage.createFromDataURL(image), picture(), 'image read by another process');
  assert.deepStrictEqual(seen.bookmark, { title: 'Shared', url: 'shared ✓' });
  assert.deepStrictEqual(seen.selection, {
    formats: ['application/x-kestrune-large'], text: '', html: '', rtf: '', image: null,
  });
  assert.strictEqual(seen.large, true);
});

// This process reads what a second one owns, and a read waiting on a busy
// owner runs no script of this process until it returns.
const readFromSecondProcess = check(async () => {
  const writer = spawnRole('writer', 'writer');
  const lines = readline.createInterface({ input: writer.stdout });
  const nextLine = () => new Promise((resolve) => lines.once('line', resolve));
  assert.strictEqual(await nextLine(), 'ready');
  try {
    assert.strictEqual(clipboard.readText(), 'from the writer ✓');
    assert.strictEqual(clipboard.readHTML(), '<p>writer</p>');
    assert.deepStrictEqual(clipboard.readBookmark(), { title: 'Writer', url: 'from the writer ✓' });
    assert.deepStrictEqual(clipboard.availableFormats().sort(),
      ['text/html', 'text/plain', 'text/x-moz-url']);
    assert.ok(clipboard.has('application/x-kestrune-large', 'selection'));
    assert.ok(clipboard.readBuffer('application/x-kestrune-large').equals(kLarge), 'large data');

    writer.stdin.write('image\n');
    assert.strictEqual(await nextLine(), 'done');
    assert.deepStrictEqual(clipboard.availableFormats('selection').sort(), ['image/png', 'text/rtf']);
    assert.strictEqual(clipboard.readRTF('selection'), '{\\rtf1 writer}');
    assert.strictEqual(clipboard.readText('selection'), '');
    assertSameImage(clipboard.readImage('selection'), picture(), 'image of another process');

    writer.stdin.write('hold\n');
    assert.strictEqual(await nextLine(), 'holding');
    let timerRan = false;
    setTimeout(() => { timerRan = true; }, 0);
    setImmediate(() => { timerRan = true; });
    const started = process.hrtime.bigint();
    const image = clipboard.readImage('selection');
    const waited = Number(process.hrtime.bigint() - started) / 1e6;
    assert.strictEqual(timerRan, false, 'a script ran inside readImage');
    assert.ok(waited > 500, `the owner answered after ${waited} ms: it was not held`);
    assertSameImage(image, picture(), 'image read while the owner was busy');
    await new Promise((resolve) => setTimeout(resolve, 0));
    assert.strictEqual(timerRan, true);
  } finally {
    writer.stdin.write('exit\n');
  }
  assert.strictEqual(await new Promise((resolve) => writer.on('exit', resolve)), 0);
});

// The clipboard and the primary selection belong to the whole display, and
// tests beside this one on the suite's display take the selection (a
// dialog's selectable label does): run on a display of its own.
runOnPrivateX(app, __dirname, async () => {
  await app.whenReady();
  roundTrips();
  await secondProcessReads();
  await readFromSecondProcess();
}, failNow);
