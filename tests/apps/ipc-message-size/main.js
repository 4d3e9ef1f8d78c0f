'use strict';

// What one message between a page and the main process may carry: a
// payload that fits arrives intact every way (page to main with send,
// sendSync, invoke, postMessage and a page's port, main to page with
// webContents.send, webFrameMain.send, webContents.postMessage and a
// MessagePortMain, replies of invoke and sendSync), one just under the
// limit too (sent each way once, also before the page's frame exists), and
// one over it fails at its sender with an error that names the limit, never
// arrives, and leaves the ports it would have carried usable; page and main
// process go on afterwards.
const assert = require('node:assert');
const path = require('node:path');
const { ipcMain, webContents, MessageChannelMain } = require('kestrune');
const { runWhenReady, nextEvent, sleep, withTimeout } = require('../support/gui');
const { failNow } = require('../support/check');
const {
  sizes, nearLimit, sizeNamed, makePayload, describePayload, isTooLargeError, assertTooLarge,
  collectGarbage,
} = require('../support/payload');

const kAllWays = ['send', 'sendSync', 'invoke', 'postMessage', 'pagePort'];

// [how, size name, intact] for a payload that arrived here.
function describe(how, data) {
  const entry = [how, ...describePayload(data)];
  collectGarbage();
  return entry;
}

async function run(contents, name, ...args) {
  const done = new Promise((resolve) => {
    const listener = (event, which, answer) => {
      if (which !== name) return;
      ipcMain.removeListener('done', listener);
      resolve(answer);
    };
    ipcMain.on('done', listener);
  });
  contents.send('run', name, ...args);
  const answer = await withTimeout(done, `scenario ${name} ${args.join(' ')}`);
  assert.ok(!(answer && answer.failed), answer && answer.failed);
  return answer;
}

async function pageToMain(contents, mainPort) {
  const arrived = [];
  const afterwards = [];
  ipcMain.on('big-send', (event, data) => arrived.push(describe('send', data)));
  ipcMain.on('big-sync', (event, data) => {
    arrived.push(describe('sendSync', data));
    event.returnValue = 'synced';
  });
  ipcMain.handle('big-invoke', (event, data) => {
    arrived.push(describe('invoke', data));
    return 'invoked';
  });
  ipcMain.on('big-port', (event, data) => {
    arrived.push(describe('postMessage', data));
    afterwards.push(['with the payload', event.ports.length]);
  });
  ipcMain.on('port-afterwards', (event, name) => afterwards.push([name, event.ports.length]));
  mainPort.on('message', (event) => {
    arrived.push(describe('pagePort', event.data));
    mainPort.postMessage('got');
  });
  mainPort.start();

  const tries = [...sizes.map((size) => [size, kAllWays]), [nearLimit, ['send']]];
  for (const [{ name, bytes, fits }, ways] of tries) {
    arrived.length = 0;
    afterwards.length = 0;
    const got = await run(contents, 'toMain', name, ways);
    if (fits) {
      const expected = {
        send: 'sent',
        sendSync: { answer: 'synced' },
        invoke: { answer: 'invoked' },
        // The port went with the payload.
        postMessage: { sent: 'sent', portAfterwards: { thrown: 'TypeError: Invalid value for transfer' } },
        pagePort: 'sent',
      };
      assert.deepStrictEqual(got, Object.fromEntries(ways.map((way) => [way, expected[way]])), name);
      // The page waited for each payload to be read before the next.
      assert.deepStrictEqual(arrived, ways.map((way) => [way, name, true]));
      if (ways.includes('postMessage')) assert.deepStrictEqual(afterwards, [['with the payload', 1]]);
    } else {
      for (const way of ['send', 'sendSync', 'invoke']) assertTooLarge(got[way], bytes);
      assertTooLarge(got.postMessage.sent, bytes);
      assert.strictEqual(got.postMessage.portAfterwards, 'sent');
      assertTooLarge(got.pagePort, bytes,
        "DataCloneError: Failed to execute 'postMessage' on 'MessagePort': ");
      assert.deepStrictEqual(arrived, []);
      assert.deepStrictEqual(afterwards, [[name, 1]]);
    }
  }
  mainPort.removeAllListeners('message');
}

async function mainToPage(contents, mainPort) {
  // Whatever arrives in the page is told here; one at a time, so that no
  // more than one payload is on its way.
  const arrivals = [];
  const arrival = () => new Promise((resolve) => arrivals.push(resolve));
  const unexpected = [];
  const listener = (event, ...entry) => {
    const next = arrivals.shift();
    if (next) next(entry);
    else unexpected.push(entry);
  };
  ipcMain.on('arrived', listener);
  for (const { name, bytes, fits } of sizes) {
    collectGarbage();
    const data = makePayload(bytes);
    const { port1, port2 } = new MessageChannelMain();
    const portAnswer = nextEvent(port1, 'message');
    port1.start();
    const attempts = {
      'webContents.send': () => contents.send('big', 'webContents.send', data),
      'webFrameMain.send': () => contents.mainFrame.send('big', 'webFrameMain.send', data),
      'webContents.postMessage': () => contents.postMessage('big-with-port', data, [port2]),
      'MessagePortMain.postMessage': () => mainPort.postMessage(data),
    };
    for (const [how, send] of Object.entries(attempts)) {
      if (fits) {
        const arrived = arrival();
        send();
        assert.deepStrictEqual(await withTimeout(arrived, `${how} of ${name}`), [how, name, true]);
        continue;
      }
      let thrown;
      try {
        send();
      } catch (error) {
        thrown = `${error.name}: ${error.message}`;
      }
      assertTooLarge({ thrown }, bytes);
    }
    if (fits) {
      const [event] = await withTimeout(portAnswer, 'the port sent with the payload');
      assert.strictEqual(event.data, 'port arrived');
    } else {
      // The port that would have gone is still here and entangled.
      const back = nextEvent(port2, 'message');
      port2.start();
      port1.postMessage('still here');
      const [event] = await withTimeout(back, 'the port kept back');
      assert.strictEqual(event.data, 'still here');
    }
    port1.close();
  }
  // Nothing else comes, on the channel or through the port.
  assert.strictEqual(await run(contents, 'ping'), 'pong');
  await sleep(200);
  assert.deepStrictEqual(unexpected, []);
  ipcMain.removeListener('arrived', listener);
}

async function repliesOfTheMainProcess(contents) {
  const refusedHere = [];
  ipcMain.handle('reply-invoke', (event, name) => {
    collectGarbage();
    return makePayload(sizeNamed(name).bytes);
  });
  ipcMain.on('reply-sync', (event, name) => {
    collectGarbage();
    try {
      event.returnValue = makePayload(sizeNamed(name).bytes);
    } catch (error) {
      refusedHere.push([name, error.message]);
    }
  });
  for (const { name, bytes, fits } of sizes) {
    const got = await run(contents, 'replies', name);
    if (fits) {
      assert.deepStrictEqual(got, { invoke: { intact: true }, sendSync: { intact: true } }, name);
      continue;
    }
    // The reply value was wrapped ({ result }) and so counts a little more.
    assertTooLarge(got.invoke, bytes, "Error: Error invoking remote method 'reply-invoke': ");
    // A sendSync is answered at once with the error, as a reply nobody
    // sent is.
    assert.ok(isTooLargeError(got.sendSync.answer.error, bytes), JSON.stringify(got.sendSync));
    assert.strictEqual(refusedHere.length, 1);
    assert.strictEqual(refusedHere[0][0], name);
    assert.ok(isTooLargeError(refusedHere[0][1], bytes), refusedHere[0][1]);
  }
}

runWhenReady(async () => {
  const contents = webContents.create({
    nodeIntegration: true, contextIsolation: false, sandbox: false,
    preload: path.join(__dirname, 'preload.js'),
  });
  contents.on('render-process-gone', (event, details) => {
    failNow(new Error(`the page's renderer went: ${JSON.stringify(details)}`));
  });
  ipcMain.handle('ping', () => 'pong');
  const ready = nextEvent(ipcMain, 'page-ready');
  const pagePort = nextEvent(ipcMain, 'page-port');
  const early = nextEvent(ipcMain, 'early-arrived');
  const loaded = contents.loadFile(path.join(__dirname, 'page.html'));
  // Sent before the page's frame exists: it waits for the frame.
  contents.send('early', makePayload(nearLimit.bytes));
  await withTimeout(loaded, 'load');
  await withTimeout(ready, 'page-ready');
  assert.deepStrictEqual((await withTimeout(early, 'the early payload')).slice(1), [true]);
  const [{ ports: [mainPort] }] = await withTimeout(pagePort, 'the page port');
  const pid = contents.getOSProcessId();

  await pageToMain(contents, mainPort);
  await mainToPage(contents, mainPort);
  await repliesOfTheMainProcess(contents);

  // Both ends go on as before.
  assert.strictEqual(await run(contents, 'ping'), 'pong');
  assert.strictEqual(contents.getOSProcessId(), pid);
});
