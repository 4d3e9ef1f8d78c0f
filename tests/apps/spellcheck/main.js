'use strict';

// Spell checking: the session's settings and custom dictionary, the marks
// under misspelled words of an input, a textarea and an editable element
// as the window paints them, the context menu's word and corrections and
// replacing it, a page's own checker, and a dictionary downloaded from a
// loopback server. On a display of its own (typing and the focus).
const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { BrowserWindow, session } = require('kestrune');
const { runWhenReady, waitFor, withTimeout, captureWindow, nextEvent } =
  require('../support/gui');

const userData = process.env.KESTRUNE_TEST_USER_DATA;

async function settings() {
  const ses = session.defaultSession;
  assert.ok(ses.availableSpellCheckerLanguages.includes('en-US'));
  assert.ok(ses.availableSpellCheckerLanguages.includes('de-DE'));

  // [languages, stored, enabled after]
  const table = [
    [['en-US'], ['en-US'], true],
    [['en_us'], ['en-US'], true],
    [['fr'], ['fr'], true],
    [[], [], false],
    [['en-US'], ['en-US'], true],
  ];
  for (const [languages, stored, enabled] of table) {
    ses.setSpellCheckerLanguages(languages);
    assert.deepStrictEqual(ses.getSpellCheckerLanguages(), stored, String(languages));
    assert.strictEqual(ses.isSpellCheckerEnabled(), enabled, String(languages));
  }
  // A bad code anywhere changes nothing.
  assert.throws(() => ses.setSpellCheckerLanguages(['de-DE', 'klingon']), {
    message: 'Invalid language code provided: "klingon" is not a valid language code',
  });
  assert.deepStrictEqual(ses.getSpellCheckerLanguages(), ['en-US']);
  assert.throws(() => ses.setSpellCheckerLanguages('en-US'), TypeError);
  assert.throws(() => ses.setSpellCheckerDictionaryDownloadURL('not a url'), {
    message: 'The URL you provided to setSpellCheckerDictionaryDownloadURL is not a valid URL',
  });
  ses.spellCheckerEnabled = false;
  assert.strictEqual(ses.isSpellCheckerEnabled(), false);
  ses.setSpellCheckerEnabled(true);
  assert.strictEqual(ses.spellCheckerEnabled, true);

  // The custom dictionary: a one-word change is valid once; in memory
  // there is none.
  assert.deepStrictEqual(await ses.listWordsInSpellCheckerDictionary(), []);
  const changes = [
    ['add', 'kestrune', true], ['add', 'kestrune', false], ['add', 'zyxt', true],
    ['add', '', false], ['add', ' spaced ', false], ['add', 'x'.repeat(100), false],
    ['remove', 'zyxt', true], ['remove', 'zyxt', false], ['add', 'Wörtchen', true],
  ];
  for (const [kind, word, valid] of changes) {
    const method = kind === 'add' ? 'addWordToSpellCheckerDictionary'
      : 'removeWordFromSpellCheckerDictionary';
    assert.strictEqual(ses[method](word), valid, `${kind} ${JSON.stringify(word)}`);
  }
  assert.deepStrictEqual(await ses.listWordsInSpellCheckerDictionary(),
    ['Wörtchen', 'kestrune']);
  const file = path.join(userData, 'Custom Dictionary.txt');
  await waitFor(() => fs.existsSync(file) &&
    fs.readFileSync(file, 'utf8') === 'Wörtchen\nkestrune\n', 'the saved dictionary');
  const memory = session.fromPartition('in-memory-spelling');
  assert.strictEqual(memory.addWordToSpellCheckerDictionary('kestrune'), false);
  assert.strictEqual(memory.removeWordFromSpellCheckerDictionary('kestrune'), false);
}

const isRed = ([r, g, b]) => r > 150 && g < 110 && b < 110;

// Red pixels of the window within a rectangle of the page.
function redIn(win, rect) {
  const shot = captureWindow(win.getTitle());
  let count = 0;
  for (let y = Math.floor(rect.y); y < rect.y + rect.height; y++) {
    for (let x = Math.floor(rect.x); x < rect.x + rect.width; x++) {
      if (isRed(shot.rgb(x, y))) count++;
    }
  }
  return count;
}

async function marks() {
  const win = new BrowserWindow({ width: 640, height: 420, show: true, autoHideMenuBar: true });
  const contents = win.webContents;
  const js = (code) => contents.executeJavaScript(code).catch((error) => {
    throw new Error(`${code}: ${error.message}`);
  });
  try {
    await withTimeout(contents.loadURL(`data:text/html,<!doctype html>
      <title>spelling</title><style>body{font:16px sans-serif;margin:16px}
      input,textarea,div{display:block;width:560px;margin:0 0 18px;font:16px sans-serif}
      div{border:1px solid gray;padding:4px}</style>
      <input id="input" value="The qwick brown fox">
      <textarea id="area" rows="3">Jumps over the lazzy dog and kestrune</textarea>
      <div id="editable" contenteditable>Sphinx of blak quartz, judge my vow</div>
      <input id="off" spellcheck="false" value="Nothinng here">
      <input id="mail" type="email" value="wrongg@example.com">`), 'the page');
    const rectOf = (id) => js(`(() => { const r = document.getElementById('${id}')
      .getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`);
    for (const id of ['input', 'area', 'editable', 'off', 'mail']) {
      await js(`document.getElementById('${id}').focus()`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    await js('document.activeElement.blur()');
    // The checked fields show marks; the one with spellcheck=false and the
    // e-mail field none.
    for (const id of ['input', 'area', 'editable']) {
      const rect = await rectOf(id);
      await waitFor(() => redIn(win, rect) > 8, `the marks of #${id}`);
    }
    for (const id of ['off', 'mail']) assert.strictEqual(redIn(win, await rectOf(id)), 0, id);

    // The context menu of a misspelled word: the word and its corrections;
    // replacing it takes the mark away.
    await js(`(() => { const input = document.getElementById('input'); input.focus();
      input.setSelectionRange(6, 6); })()`);
    const input = await rectOf('input');
    const menu = nextEvent(contents, 'context-menu');
    const { execFileSync } = require('node:child_process');
    const id = execFileSync('xdotool', ['search', '--name', '^spelling$']).toString().trim()
      .split('\n')[0];
    execFileSync('xdotool', ['mousemove', '--window', id, String(Math.round(input.x + 60)),
      String(Math.round(input.y + input.height / 2)), 'click', '3']);
    const [, params] = await withTimeout(menu, 'the context menu');
    assert.strictEqual(params.misspelledWord, 'qwick');
    assert.ok(params.dictionarySuggestions.includes('quick'),
      JSON.stringify(params.dictionarySuggestions));
    assert.strictEqual(params.spellcheckEnabled, true);
    contents.replaceMisspelling('quick');
    await waitFor(async () => await js('document.getElementById("input").value') ===
      'The quick brown fox', 'the replaced word');
    await waitFor(() => redIn(win, input) === 0, 'no mark left in the input');

    // A word added to the dictionary is no longer marked once checked again.
    assert.strictEqual(session.defaultSession.addWordToSpellCheckerDictionary('lazzy'), true);
    assert.strictEqual(session.defaultSession.addWordToSpellCheckerDictionary('blak'), true);
    await js(`document.getElementById('editable').focus()`);
    const editable = await rectOf('editable');
    await waitFor(() => redIn(win, editable) === 0, 'the added word unmarked');
  } finally {
    win.destroy();
  }
}

async function pageProvider() {
  const win = new BrowserWindow({
    width: 500, height: 240, show: true, autoHideMenuBar: true,
    webPreferences: { nodeIntegration: true, contextIsolation: false },
  });
  const contents = win.webContents;
  const js = (code) => contents.executeJavaScript(code);
  try {
    await withTimeout(contents.loadURL(`data:text/html,<!doctype html><title>provider</title>
      <style>textarea{font:16px sans-serif;width:440px}</style>
      <textarea id="area">hello hello world 12345 don't</textarea>`), 'the page');
    await js(`window.asked = [];
      require('kestrune').webFrame.setSpellCheckProvider('en-US', {
        spellCheck(words, callback) {
          window.asked.push(words);
          let threw = null;
          try { callback(42); } catch (error) { threw = error.constructor.name; }
          window.threw = threw;
          callback(words.filter((word) => word === 'hello' || word === "don't"));
        },
      }); 0`);
    await js(`document.getElementById('area').focus()`);
    await waitFor(async () => (await js('window.asked.length')) === 1, 'the provider asked');
    // Each distinct word once, in order, with a contraction's parts; a
    // wrong answer is a TypeError.
    assert.deepStrictEqual(await js('window.asked[0]'), ['don', "don't", 'hello', 't', 'world']);
    assert.strictEqual(await js('window.threw'), 'TypeError');
    const rect = await js(`(() => { const r = document.getElementById('area')
      .getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`);
    // Both hellos are marked; the contraction is not (none of its parts is).
    await waitFor(() => redIn(win, rect) > 8, 'the provider\'s marks');
    const shot = captureWindow(win.getTitle());
    let minX = Infinity, maxX = 0;
    for (let y = Math.floor(rect.y); y < rect.y + rect.height; y++) {
      for (let x = Math.floor(rect.x); x < rect.x + rect.width; x++) {
        if (isRed(shot.rgb(x, y))) { minX = Math.min(minX, x); maxX = Math.max(maxX, x); }
      }
    }
    const width = await js(`(() => { const c = document.createElement('canvas').getContext('2d');
      c.font = '16px sans-serif'; return [c.measureText('hello hello').width,
      c.measureText('hello hello world').width]; })()`);
    assert.ok(maxX - minX > width[0] * 0.8 && maxX - minX < width[1] * 0.95,
      `marks span ${maxX - minX}px of ${width}`);
  } finally {
    win.destroy();
  }
}

async function download() {
  const requests = [];
  const server = http.createServer((req, res) => {
    requests.push(req.url);
    const files = {
      '/dicts/de_DE.aff': 'SET UTF-8\nTRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ\n',
      '/dicts/de_DE.dic': '3\nHallo\nWelt\nschön\n',
    };
    if (files[req.url]) {
      res.end(files[req.url]);
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  try {
    const ses = session.fromPartition('persist:dictionaries');
    const events = [];
    for (const name of ['spellcheck-dictionary-initialized', 'spellcheck-dictionary-download-begin',
      'spellcheck-dictionary-download-success', 'spellcheck-dictionary-download-failure']) {
      ses.on(name, (event, language) => events.push([name.replace('spellcheck-dictionary-', ''), language]));
    }
    // Nowhere to download from: a missing dictionary is a failure.
    ses.setSpellCheckerDictionaryDownloadURL(`http://127.0.0.1:${port}/missing/`);
    ses.setSpellCheckerLanguages(['de-DE']);
    const german = () => events.filter(([, language]) => language === 'de-DE');
    await waitFor(() => german().length >= 2, 'the failed download');
    assert.deepStrictEqual(german(), [['download-begin', 'de-DE'], ['download-failure', 'de-DE']]);
    events.length = 0;

    ses.setSpellCheckerDictionaryDownloadURL(`http://127.0.0.1:${port}/dicts/`);
    ses.setSpellCheckerLanguages(['en-US', 'de-DE']);
    await waitFor(() => events.some(([kind, language]) => kind === 'initialized' && language === 'de-DE'),
      'the downloaded dictionary');
    assert.deepStrictEqual(events.filter(([, language]) => language === 'de-DE'),
      [['download-begin', 'de-DE'], ['download-success', 'de-DE'], ['initialized', 'de-DE']]);
    const dir = path.join(ses.storagePath, 'Dictionaries');
    assert.strictEqual(fs.readFileSync(path.join(dir, 'de_DE.dic'), 'utf8'), '3\nHallo\nWelt\nschön\n');

    // Words of either language pass; others are marked.
    const win = new BrowserWindow({ width: 500, height: 200, show: true, autoHideMenuBar: true,
      webPreferences: { session: ses } });
    try {
      await withTimeout(win.webContents.loadURL(`data:text/html;charset=utf-8,<!doctype html>
        <title>dictionaries</title><input id="a" style="font:16px sans-serif;width:400px"
        value="Hallo schön world"><input id="b" style="font:16px sans-serif;width:400px"
        value="Hallo schönn world">`), 'the page');
      const rectOf = (id) => win.webContents.executeJavaScript(`(() => { const r =
        document.getElementById('${id}').getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height }; })()`);
      await win.webContents.executeJavaScript(`document.getElementById('b').focus()`);
      await waitFor(async () => redIn(win, await rectOf('b')) > 4, 'the marked German typo');
      await win.webContents.executeJavaScript(`document.getElementById('a').focus()`);
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.strictEqual(redIn(win, await rectOf('a')), 0);
    } finally {
      win.destroy();
    }
  } finally {
    server.close();
  }
}

// A renderer asking to check more text than any page sends is ended; the
// browser and other pages go on.
async function forgedCheck() {
  const { rendererForgeryPath } = require('../support/renderer-forgery');
  const win = new BrowserWindow({ show: false,
    webPreferences: { nodeIntegration: true, contextIsolation: false, sandbox: false } });
  try {
    await withTimeout(win.webContents.loadURL('data:text/html,<title>forger</title>'), 'the page');
    const gone = nextEvent(win.webContents, 'render-process-gone');
    win.webContents.executeJavaScript(
      `require(${JSON.stringify(rendererForgeryPath)}).forgeSpellCheck(); 1`).catch(() => {});
    const [, details] = await withTimeout(gone, 'the forging renderer ending');
    assert.strictEqual(details.reason, 'killed');
  } finally {
    win.destroy();
  }
  assert.ok(session.defaultSession.isSpellCheckerEnabled());
}

runWhenReady(async () => {
  await settings();
  await marks();
  await pageProvider();
  await download();
  await forgedCheck();
});
