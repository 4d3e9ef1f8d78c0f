'use strict';

// The page's half of the checks: the main process names a scenario on
// "run", the page plays it and answers on "done" with what it saw.
const { ipcRenderer } = require('kestrune');
const { isDeepStrictEqual } = require('node:util');
const { ipc } = process._linkedBinding('kestrune_renderer_ipc');

const makeValue = require('./value');

const outcome = async (promise) => {
  try {
    return { result: await promise };
  } catch (error) {
    return { error: error.message };
  }
};

const scenarios = {
  async clone() {
    const value = makeValue();
    const backs = [];
    ipcRenderer.on('clone-back', (event, ...args) => backs.push(args));
    ipcRenderer.send('clone-send', value, 'second');
    const synced = ipcRenderer.sendSync('clone-sync', value);
    const invoked = await ipcRenderer.invoke('clone-invoke', value);
    while (backs.length < 2) await new Promise((r) => setTimeout(r, 10));
    return {
      synced: isDeepStrictEqual(synced, value),
      syncedError: synced.error instanceof RangeError && synced.error.message,
      invoked: isDeepStrictEqual(invoked, value),
      // One reply through event.reply, one from sendToFrame.
      backs: backs.map((args) => isDeepStrictEqual(args, [value, 'extra'])),
    };
  },
  async handlers() {
    return {
      precedence: [
        await outcome(ipcRenderer.invoke('all-three')),
        await outcome(ipcRenderer.invoke('contents-and-main')),
        await outcome(ipcRenderer.invoke('main-only')),
        await outcome(ipcRenderer.invoke('nobody')),
      ],
      once: [await outcome(ipcRenderer.invoke('once', 2)),
        await outcome(ipcRenderer.invoke('once', 3))],
      throws: await outcome(ipcRenderer.invoke('throws')),
      rejects: await outcome(ipcRenderer.invoke('rejects')),
      args: await outcome(ipcRenderer.invoke('args', 1, 'b', [3])),
      unclonable: await outcome(ipcRenderer.invoke('unclonable')),
    };
  },
  async sync() {
    return {
      late: ipcRenderer.sendSync('answered-late'),
      unset: ipcRenderer.sendSync('answered-undefined'),
    };
  },
  async internal() {
    // The framework's own channel first, then an ordinary message: the
    // application hears only the second.
    ipc.send(true, 'probe', ['internal']);
    ipcRenderer.send('probe', 'application');
    return 'sent';
  },
  async 'handlers-free'() {
    return outcome(ipcRenderer.invoke('while-blocked'));
  },
  async early() {
    return { early: window.early, preloadSaw: window.preloadSaw };
  },
  async framework() {
    const memory = await process.getProcessMemoryInfo();
    const [clipboardError] = ipc.sendSync(true, 'BROWSER_CLIPBOARD_SYNC', ['noSuchMethod']);
    const { result: preferences } =
      await ipc.invoke(true, 'BROWSER_GET_LAST_WEB_PREFERENCES', []);
    return {
      memory: memory.residentSet > 0 && memory.private > 0,
      clipboardError: clipboardError.message,
      clipboard: typeof require('kestrune').clipboard.readText,
      nodeIntegration: preferences.nodeIntegration,
    };
  },
  async forge() {
    const forgery = require('../support/renderer-forgery').loadRendererForgery();
    setTimeout(() => forgery.sendMalformedMessage(), 0);
    return 'forging';
  },
};

ipcRenderer.on('run', async (event, name) => {
  let answer;
  try {
    answer = await scenarios[name]();
  } catch (error) {
    answer = { thrown: error.stack };
  }
  ipcRenderer.send('done', name, answer);
});
// What a listener defers runs as soon as its message has been delivered,
// before the next message: Node's ticks first, then the promise jobs.
ipcRenderer.on('defer', () => {
  (async () => {
    await null;
    ipcRenderer.send('deferred', 'await');
  })();
  queueMicrotask(() => ipcRenderer.send('deferred', 'microtask'));
  process.nextTick(() => ipcRenderer.send('deferred', 'tick'));
});
ipcRenderer.on('after-defer', () => ipcRenderer.send('deferred', 'next message'));
ipcRenderer.send('page-ready');
