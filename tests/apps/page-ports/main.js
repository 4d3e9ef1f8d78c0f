'use strict';

// Message ports between a page and the main process: ports the page
// creates and hands over, ports the main process hands to the page,
// messages both ways over each entangled pair, closing either end, ports
// handed on again, the page's transfer errors, and a forged port transfer
// that ends only its own renderer.
const assert = require('node:assert');
const path = require('node:path');
const { ipcMain, webContents, MessageChannelMain } = require('kestrune');
const { runWhenReady, nextEvent, withTimeout } = require('../support/gui');

const nodePage = () => webContents.create({
  nodeIntegration: true, contextIsolation: false, sandbox: false,
});

function nextMessage(emitter, channel) {
  return new Promise((resolve) => emitter.once(channel, (...args) => resolve(args)));
}

async function open(contents, file = 'page.html') {
  const ready = nextMessage(contents.ipc, 'page-ready');
  await withTimeout(contents.loadFile(path.join(__dirname, file)), 'load');
  await withTimeout(ready, 'page-ready');
}

// The next message `port` emits, started.
function reply(port, what) {
  const next = withTimeout(nextEvent(port, 'message'), what);
  port.start();
  return next.then(([event]) => event);
}

async function aPagePortReachesTheMainProcess(contents) {
  const got = nextMessage(ipcMain, 'page-port');
  contents.send('run', 'page-port');
  const [event, value] = await withTimeout(got, 'page-port');
  assert.strictEqual(event.sender, contents);
  assert.deepStrictEqual(value, {
    text: 'héllo', bytes: new Uint8Array([1, 2, 255]), when: new Date(86400000),
    map: new Map([['k', [1, { deep: true }]]]), error: value.error,
  });
  assert.ok(value.error instanceof RangeError && value.error.message === 'far');
  assert.strictEqual(event.ports.length, 1);
  const [port] = event.ports;
  // In order, with values cloned both ways.
  const replies = [];
  port.on('message', (e) => replies.push(e.data));
  port.start();
  for (const data of [1, 'two', { three: [new Uint8Array([3])] }]) port.postMessage(data);
  while (replies.length < 3) await withTimeout(nextEvent(port, 'message'), 'echo');
  assert.deepStrictEqual(replies, [
    { tag: 'page', data: 1, ports: 0 },
    { tag: 'page', data: 'two', ports: 0 },
    { tag: 'page', data: { three: [new Uint8Array([3])] }, ports: 0 },
  ]);
  port.removeAllListeners('message');

  // A port the page makes and hands over this port: its other end stays
  // with the page.
  port.postMessage('new-port');
  const here = await reply(port, 'new-port');
  assert.strictEqual(here.data, 'here');
  const [inner] = here.ports;
  inner.postMessage('through');
  assert.deepStrictEqual((await reply(inner, 'inner')).data, { tag: 'inner', data: 'through', ports: 0 });

  // The page closes its end: this one hears it.
  const closed = withTimeout(nextEvent(port, 'close'), 'close from the page');
  port.postMessage('close');
  await closed;
  port.postMessage('into the void');
  return inner;
}

async function aMainPortReachesThePage(contents) {
  const { port1, port2 } = new MessageChannelMain();
  // Messages posted before the page has the port wait for it.
  port1.postMessage('early');
  contents.postMessage('main-port', 'main', [port2]);
  const seen = [];
  port1.on('message', (e) => seen.push(e.data));
  port1.start();
  port1.postMessage({ late: new Date(5) });
  while (seen.length < 2) await withTimeout(nextEvent(port1, 'message'), 'echo from the page');
  assert.deepStrictEqual(seen, [
    { tag: 'main', data: 'early', ports: 0 },
    { tag: 'main', data: { late: new Date(5) }, ports: 0 },
  ]);
  // A main-process port handed over the pair goes on to the page.
  const third = new MessageChannelMain();
  port1.postMessage('carrying', [third.port2]);
  while (seen.length < 3) await withTimeout(nextEvent(port1, 'message'), 'carried');
  assert.deepStrictEqual(seen[2], { tag: 'main', data: 'carrying', ports: 1 });
  // The main process closes its end: the page's end closes with it, which
  // the page cannot answer on any more.
  port1.close();

  // A port the page got from here goes back: still entangled with its
  // first peer.
  const { port1: mine, port2: theirs } = new MessageChannelMain();
  const back = nextMessage(ipcMain, 'handed-back');
  contents.postMessage('main-port', 'hand-back', [theirs]);
  const [event, data] = await withTimeout(back, 'handed-back');
  assert.deepStrictEqual(data, { was: 1 });
  const [returned] = event.ports;
  mine.postMessage('round');
  assert.strictEqual((await reply(returned, 'round trip')).data, 'round');
  returned.postMessage('and back');
  assert.strictEqual((await reply(mine, 'and back')).data, 'and back');
  const closed = withTimeout(nextEvent(returned, 'close'), 'close of the returned port');
  mine.close();
  await closed;
}

async function transferErrorsLeaveThePortsUsable(contents) {
  const got = nextMessage(ipcMain, 'survivor');
  contents.send('run', 'transfer-errors');
  const [event, seen] = await withTimeout(got, 'survivor');
  const invalid = 'TypeError Invalid value for transfer';
  assert.deepStrictEqual(seen, [
    `not an array: ${invalid}`, `not a port: ${invalid}`,
    `twice: ${invalid}`, `already sent: ${invalid}`,
  ]);
  const [port] = event.ports;
  port.postMessage('alive');
  assert.deepStrictEqual((await reply(port, 'survivor')).data, { tag: 'survivor', data: 'alive', ports: 0 });
}

// The same in a sandboxed page whose preload holds the ports in its own
// isolated world.
async function portsOfAnIsolatedPreload() {
  const contents = webContents.create({ preload: path.join(__dirname, 'page.js') });
  try {
    await open(contents, 'bare.html');
    await aPagePortReachesTheMainProcess(contents);
    await aMainPortReachesThePage(contents);
  } finally {
    contents.destroy();
  }
}

async function aForgedPortTransferEndsOnlyItsRenderer() {
  const contents = nodePage();
  await open(contents);
  let delivered = false;
  ipcMain.once('forged-port', () => { delivered = true; });
  const gone = nextEvent(contents, 'render-process-gone');
  contents.send('run', 'forge-port');
  const [, details] = await withTimeout(gone, 'render-process-gone');
  assert.strictEqual(details.reason, 'killed');
  assert.strictEqual(delivered, false);
  contents.destroy();

  const next = nodePage();
  try {
    await open(next);
    await aMainPortReachesThePage(next);
  } finally {
    next.destroy();
  }
}

runWhenReady(async () => {
  const contents = nodePage();
  await open(contents);
  const inner = await aPagePortReachesTheMainProcess(contents);
  // The page's other ports go on when one of its ports closed.
  inner.postMessage('still');
  assert.deepStrictEqual((await reply(inner, 'still')).data, { tag: 'inner', data: 'still', ports: 0 });
  await aMainPortReachesThePage(contents);
  await transferErrorsLeaveThePortsUsable(contents);
  contents.destroy();
  await portsOfAnIsolatedPreload();
  await aForgedPortTransferEndsOnlyItsRenderer();
});
