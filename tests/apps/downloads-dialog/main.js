'use strict';

// The save dialog of a download without a save path, a real GTK chooser
// under Xvfb answered with xdotool: it is titled with the URL (or the
// item's own title), proposes the name in the default directory (made
// when missing) and then in the last chosen one, never proposes a name
// that is taken, and cancelling it cancels the download.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { session } = require('kestrune');
const { sleep, xdotool, waitFor, withTimeout, nextEvent, runWhenReady } = require('../support/gui');
const { DownloadServer, patternBytes } = require('../support/download-server');

const root = fs.mkdtempSync(path.join(process.env.KESTRUNE_TEST_TMP, 'dialog-'));

const windowTitled = (title) => {
  try {
    return execFileSync('xdotool', ['search', '--name', `^${title.replace(/[.?*+^$()[\]\\|{}]/g, '\\$&')}$`])
      .toString().trim() !== '';
  } catch { return false; }
};

// The next download's item, with its dialog options set by `prepare`.
function nextItem(ses, prepare = () => {}) {
  return withTimeout(new Promise((resolve) => ses.once('will-download', (event, item) => {
    prepare(item);
    resolve(item);
  })), 'will-download');
}

async function accept(item, title) {
  await waitFor(() => windowTitled(title), `the dialog titled ${title}`);
  await sleep(300);
  const ended = withTimeout(nextEvent(item, 'done'), 'the download to end');
  xdotool('key', 'Return');
  return (await ended)[1];
}

runWhenReady(async () => {
  const server = new DownloadServer();
  await server.start();
  const body = patternBytes(50000);
  const url = server.add('/files/notes.txt', { body, type: 'text/plain', disposition: 'attachment' });
  const ses = session.fromPartition('dialog');
  const downloads = path.join(root, 'not', 'yet', 'there');
  ses.setDownloadPath(downloads);

  // The name in the default directory, which the proposal made.
  let item = nextItem(ses);
  ses.downloadURL(url);
  item = await item;
  assert.strictEqual(item.getSavePath(), '');
  assert.strictEqual(await accept(item, url), 'completed');
  const first = path.join(downloads, 'notes.txt');
  assert.strictEqual(item.getSavePath(), first);
  assert.ok(fs.readFileSync(first).equals(body));

  // The same name again: the proposal is a free one, the first file stays.
  fs.writeFileSync(first, 'edited by the user');
  item = nextItem(ses, (it) => it.setSaveDialogOptions({ title: 'Save the notes' }));
  ses.downloadURL(url);
  item = await item;
  assert.strictEqual(item.getSaveDialogOptions().title, 'Save the notes');
  assert.strictEqual(await accept(item, 'Save the notes'), 'completed');
  assert.strictEqual(item.getSavePath(), path.join(downloads, 'notes (1).txt'));
  assert.ok(fs.readFileSync(item.getSavePath()).equals(body));
  assert.strictEqual(fs.readFileSync(first, 'utf8'), 'edited by the user');

  // The last chosen directory is proposed next: choose another one.
  const elsewhere = path.join(root, 'elsewhere');
  fs.mkdirSync(elsewhere);
  item = nextItem(ses, (it) => it.setSaveDialogOptions({ title: 'Pick a place' }));
  ses.downloadURL(url);
  item = await item;
  await waitFor(() => windowTitled('Pick a place'), 'the dialog');
  await sleep(300);
  xdotool('key', 'ctrl+a');
  xdotool('type', path.join(elsewhere, 'picked.txt'));
  let ended = withTimeout(nextEvent(item, 'done'), 'the download to end');
  xdotool('key', 'Return');
  assert.strictEqual((await ended)[1], 'completed');
  assert.ok(fs.readFileSync(path.join(elsewhere, 'picked.txt')).equals(body));
  item = nextItem(ses, (it) => it.setSaveDialogOptions({ title: 'Again' }));
  ses.downloadURL(url);
  item = await item;
  assert.strictEqual(await accept(item, 'Again'), 'completed');
  assert.strictEqual(item.getSavePath(), path.join(elsewhere, 'notes.txt'));

  // Cancelled: the download is cancelled, nothing written, no save path.
  item = nextItem(ses, (it) => it.setSaveDialogOptions({ title: 'Cancel me' }));
  ses.downloadURL(url);
  item = await item;
  await waitFor(() => windowTitled('Cancel me'), 'the dialog');
  await sleep(300);
  ended = withTimeout(nextEvent(item, 'done'), 'the download to end');
  xdotool('key', 'Escape');
  await sleep(200);
  if (windowTitled('Cancel me')) xdotool('key', 'Escape');
  assert.strictEqual((await ended)[1], 'cancelled');
  assert.strictEqual(item.getSavePath(), '');
  assert.deepStrictEqual(fs.readdirSync(elsewhere).sort(), ['notes.txt', 'picked.txt']);
  await server.stop();
});
