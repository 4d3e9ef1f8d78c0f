'use strict';

// The main process's requests into a page (invokeInWebContents) and the
// page's handlers of them (handle of the renderer's internal utilities):
// both real modules, joined by a road that carries messages as the frame's
// interface does (asynchronously, values cloned, internal messages to the
// internal emitters only).
const assert = require('node:assert');
const path = require('node:path');

const lib = path.join(__dirname, '..', '..', '..', 'lib');
const { ipcMainInternal } = require(path.join(lib, 'browser/ipc-main-internal'));
const { invokeInWebContents } = require(path.join(lib, 'browser/ipc-main-internal-utils'));

const carry = (deliver) => setImmediate(deliver);

// The page's end of its frame's interface.
let page;
const linkedBinding = process._linkedBinding;
process._linkedBinding = (name) => {
  if (name !== 'kestrune_renderer_ipc') return linkedBinding.call(process, name);
  return {
    ipc: {
      send(internal, channel, args) {
        assert.strictEqual(internal, true, `${channel} sent as an application message`);
        const cloned = structuredClone(args);
        carry(() => ipcMainInternal.emit(channel, { sender: page.contents }, ...cloned));
      },
    },
  };
};
const { ipcRendererInternal } = require(path.join(lib, 'renderer/ipc-renderer-internal'));
const { handle } = require(path.join(lib, 'renderer/ipc-renderer-internal-utils'));

// The main process's object of the page, and of a page beside it.
function contentsOf(id) {
  return {
    id,
    sent: [],
    _sendInternal(channel, ...args) {
      this.sent.push([channel, ...args]);
      if (this !== page.contents) return;
      const cloned = structuredClone(args);
      carry(() => ipcRendererInternal.emit(channel,
        { sender: ipcRendererInternal, ports: [] }, ...cloned));
    },
  };
}
page = { contents: contentsOf(1) };
const other = contentsOf(2);

const seen = [];
handle('TEST_ECHO', (event, ...args) => {
  seen.push([event.sender === ipcRendererInternal, ...args]);
  return { args, when: new Date(0) };
});
handle('TEST_LATER', (event, value, delay) =>
  new Promise((resolve) => setTimeout(() => resolve(value), delay)));
handle('TEST_THROW', (event, message) => { throw new RangeError(message); });
handle('TEST_REJECT', async (event, message) => { throw new TypeError(message); });

(async () => {
  // Results and arguments cross as values.
  assert.deepStrictEqual(await invokeInWebContents(page.contents, 'TEST_ECHO', 1, 'two', [3]),
    { args: [1, 'two', [3]], when: new Date(0) });
  assert.deepStrictEqual(seen, [[true, 1, 'two', [3]]]);

  // Each answer settles its own request, whatever the order they come in.
  assert.deepStrictEqual(await Promise.all([
    invokeInWebContents(page.contents, 'TEST_LATER', 'slow', 60),
    invokeInWebContents(page.contents, 'TEST_LATER', 'fast', 0),
    invokeInWebContents(page.contents, 'TEST_ECHO'),
  ]), ['slow', 'fast', { args: [], when: new Date(0) }]);

  // A handler that throws or rejects: the request rejects with its error.
  for (const [command, type] of [['TEST_THROW', RangeError], ['TEST_REJECT', TypeError]]) {
    await assert.rejects(invokeInWebContents(page.contents, command, 'no good'),
      (error) => error instanceof type && error.message === 'no good', command);
  }

  // An answer from another page does not settle the request.
  const errors = [];
  const consoleError = console.error;
  console.error = (...args) => errors.push(args.join(' '));
  try {
    const answer = invokeInWebContents(page.contents, 'TEST_LATER', 'real', 40);
    const [command, requestId] = page.contents.sent.at(-1);
    ipcMainInternal.emit(`${command}_RESPONSE_${requestId}`, { sender: other }, null, 'forged');
    assert.strictEqual(await answer, 'real');
    assert.deepStrictEqual(errors, ['Reply to TEST_LATER sent by unexpected WebContents (2)']);
  } finally {
    console.error = consoleError;
  }
  // Nothing is left listening once every request is answered.
  assert.deepStrictEqual(ipcMainInternal.eventNames().filter((name) => name !== 'error'), []);
  console.log('internal requests: ok');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
