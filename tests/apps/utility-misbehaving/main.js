'use strict';

// Scripts that misbehave must not hang either side or outlive their end: a
// port closed, dropped or handed on with more queued for its peer than the
// channel holds, by the main script or by a utility process, and a child
// whose script goes on after process.exit.
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const v8 = require('node:v8');
const vm = require('node:vm');
const { app, MessageChannelMain, utilityProcess } = require('kestrune');
const { check, failNow } = require('../support/check');

const childPath = path.join(__dirname, 'child.js');

v8.setFlagsFromString('--expose-gc');
const gc = vm.runInNewContext('gc');

// Far more than a channel buffers, in messages and in bytes.
const kCount = 48;
const kSize = 1 << 20;

function nextEvent(emitter, name) {
  return new Promise((resolve) => emitter.once(name, resolve));
}

// Starts `port` and resolves with the indices it received once it closed.
function drain(port) {
  const received = [];
  port.on('message', ({ data }) => {
    assert.strictEqual(data.filler.length, kSize);
    received.push(data.i);
  });
  const closed = nextEvent(port, 'close').then(() => received);
  port.start();
  return closed;
}

function assertAllInOrder(received, label) {
  assert.deepStrictEqual(received, [...Array(kCount).keys()], label);
}

// The receiving end of a channel whose other end got more than the channel
// holds and then `ended`; only the returned port stays referenced.
function floodedChannel(ended) {
  const filler = Buffer.alloc(kSize, 1);
  const { port1, port2 } = new MessageChannelMain();
  for (let i = 0; i < kCount; i++) port1.postMessage({ i, filler });
  if (ended === 'closed') port1.close();
  return port2;
}

async function floodedPortsClose() {
  for (const ended of ['closed', 'collected']) {
    const port = floodedChannel(ended);
    if (ended === 'collected') gc();
    assertAllInOrder(await drain(port), ended);
  }

  // The same inside a utility process: the close must not stop the child
  // before it reports it.
  const child = utilityProcess.fork(childPath, ['flood-then-close']);
  const exited = nextEvent(child, 'exit');
  const { port1, port2 } = new MessageChannelMain();
  child.postMessage({ count: kCount, size: kSize }, [port2]);
  assert.strictEqual(await nextEvent(child, 'message'), 'closed');
  assertAllInOrder(await drain(port1), 'closed in a utility process');
  child.kill();
  await exited;
}

// Reads `port` one message at a time.
function reader(port) {
  const queue = [];
  let waiting = null;
  port.on('message', ({ data }) => {
    if (waiting) {
      const resolve = waiting;
      waiting = null;
      resolve(data);
    } else {
      queue.push(data);
    }
  });
  port.start();
  return () => (queue.length > 0 ? Promise.resolve(queue.shift())
    : new Promise((resolve) => { waiting = resolve; }));
}

// A flooded port handed on, to another port of the main script or to a
// utility process, while its peer here has not started: what it queued
// arrives first, then what its new owner sends, and it carries both ways.
async function floodedPortsTravel() {
  const filler = Buffer.alloc(kSize, 1);
  for (const where of ['main script', 'utility process']) {
    const { port1, port2 } = new MessageChannelMain();
    for (let i = 0; i < kCount; i++) port1.postMessage({ i, filler });
    let child = null;
    if (where === 'main script') {
      const carrier = new MessageChannelMain();
      const arrived = nextEvent(carrier.port2, 'message');
      carrier.port2.start();
      carrier.port1.postMessage(null, [port1]);
      const [moved] = (await arrived).ports;
      moved.on('message', ({ data }) => moved.postMessage({ echo: data }));
      moved.start();
      moved.postMessage('hello');
    } else {
      child = utilityProcess.fork(childPath, ['use-port']);
      child.postMessage(null, [port1]);
    }
    const next = reader(port2);
    for (let i = 0; i < kCount; i++) {
      assert.strictEqual((await next()).i, i, where);
    }
    assert.strictEqual(await next(), 'hello', where);
    port2.postMessage('ping');
    assert.deepStrictEqual(await next(), { echo: 'ping' }, where);
    port2.close();
    if (child) {
      const exited = nextEvent(child, 'exit');
      child.kill();
      await exited;
    }
  }

  // The peer of a flooded port that was handed on says its last words and
  // closes; the port's new owner, still posting, gets them before the close.
  {
    const { port1, port2 } = new MessageChannelMain();
    for (let i = 0; i < kCount; i++) port2.postMessage({ i, filler });
    const carrier = new MessageChannelMain();
    const arrived = nextEvent(carrier.port2, 'message');
    carrier.port2.start();
    carrier.port1.postMessage(null, [port2]);
    const [moved] = (await arrived).ports;
    port1.postMessage('last');
    port1.postMessage('words');
    port1.close();
    moved.postMessage('too late');
    const received = [];
    moved.on('message', ({ data }) => received.push(data));
    const closed = nextEvent(moved, 'close');
    moved.start();
    await closed;
    assert.deepStrictEqual(received, ['last', 'words']);
  }

  // A utility process that hands a flooded port back through another
  // channel and exits at once. With a peer here that reads, the flood
  // arrives in order, the exit does not wait for the port's new owner to
  // start, and the channel then outlives the process; with a peer that reads
  // nothing, the exit gives up after a while.
  for (const peerReads of [true, false]) {
    const child = utilityProcess.fork(childPath, ['flood-hand-back-exit']);
    const exited = nextEvent(child, 'exit');
    const flooded = new MessageChannelMain();
    const carrier = new MessageChannelMain();
    child.postMessage({ count: kCount, size: kSize },
      [flooded.port2, carrier.port2]);
    const arrived = nextEvent(carrier.port1, 'message');
    carrier.port1.start();
    const { ports: [handedBack] } = await arrived;
    assert.ok(handedBack, 'the port came back');
    if (!peerReads) {
      assert.strictEqual(await exited, 0, 'peer reads nothing');
      flooded.port1.close();
      continue;
    }
    const next = reader(flooded.port1);
    for (let i = 0; i < kCount; i++) {
      assert.strictEqual((await next()).i, i, 'handed back by an exiting process');
    }
    assert.strictEqual(await exited, 0, 'peer reads');
    handedBack.start();
    handedBack.postMessage('after the exit');
    assert.strictEqual(await next(), 'after the exit');
    const answer = nextEvent(handedBack, 'message');
    flooded.port1.postMessage('answer');
    assert.strictEqual((await answer).data, 'answer');
    handedBack.close();
    flooded.port1.close();
  }
}

// Whether `pid` still names a process that has not ended.
function running(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/^[ZX]/.test(stat.slice(stat.lastIndexOf(')') + 2));
  } catch {
    return false;
  }
}

async function nothingRunsAfterExit() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'utility-misbehaving-'));
  const marker = path.join(dir, 'ran');
  const rows = [
    // [mode, exit code]
    ['exit-then-post', 3],
    ['exit-then-spin', 4],
  ];
  for (const [mode, expectedCode] of rows) {
    const child = utilityProcess.fork(childPath, [mode, marker]);
    const messages = [];
    child.on('message', (message) => messages.push(message));
    await nextEvent(child, 'spawn');
    const { pid } = child;
    const code = await nextEvent(child, 'exit');
    assert.strictEqual(code, expectedCode, mode);
    // A hang guard only: a child still running after this runs for good.
    for (let i = 0; i < 100 && running(pid); i++) {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.ok(!running(pid), `${mode}: the child runs on after its exit`);
    assert.deepStrictEqual(messages, [], mode);
    assert.ok(!fs.existsSync(marker), `${mode}: script ran after exit`);
  }
  fs.rmSync(dir, { recursive: true });
}

app.whenReady().then(check(async () => {
  await floodedPortsClose();
  await floodedPortsTravel();
  await nothingRunsAfterExit();
  app.quit();
})).catch(failNow);
