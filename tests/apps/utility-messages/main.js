'use strict';

// Messages between the main script and a utility process: structured clones
// both ways, messages posted before the child listens arriving in order,
// pausing by removing the listener, the parent port's own rules, the
// child's exit code reaching the parent exactly once, and nothing the child
// posted lost when it exits.
const assert = require('node:assert');
const path = require('node:path');
const { app, MessageChannelMain, utilityProcess } = require('kestrune');
const { check, failNow } = require('../support/check');

const childPath = path.join(__dirname, 'child.js');

// Resolves with the child's exit code after making sure no second "exit"
// follows.
function exitOnce(child) {
  return new Promise((resolve) => {
    let exits = 0;
    child.on('exit', check((code) => {
      exits += 1;
      assert.strictEqual(exits, 1, 'a second exit event');
      setTimeout(check(() => {
        assert.strictEqual(exits, 1);
        resolve(code);
      }), 500);
    }));
  });
}

function nextMessage(child) {
  return new Promise((resolve) => child.once('message', resolve));
}

// Values a structured clone must carry faithfully.
const payloads = [
  'text',
  42,
  { nested: { list: [1, 'two', null, true] } },
  new Map([['k', new Set([1, 2])]]),
  new Date(86400000),
  new Uint8Array([1, 2, 250]),
  [undefined, -0, 1e300],
];

async function lateListenerAndExitCode() {
  const child = utilityProcess.fork(childPath, ['late-listener', 'extra']);
  const exited = exitOnce(child);
  // Posted before "spawn" and long before the child listens.
  for (const payload of payloads) child.postMessage(payload);
  await new Promise((resolve) => child.once('spawn', resolve));
  assert.strictEqual(typeof child.pid, 'number');
  child.postMessage('report');
  const report = await nextMessage(child);
  assert.deepStrictEqual(report.received, payloads);
  assert.ok(Object.is(report.received[6][1], -0));
  assert.deepStrictEqual(report.argv, [childPath, 'late-listener', 'extra']);
  assert.strictEqual(report.portsAreArrays, true);

  child.postMessage({ exit: 3 });
  assert.strictEqual(await exited, 3);
  assert.strictEqual(child.pid, undefined);
  assert.strictEqual(child.kill(), false);
  // Does nothing once the child is gone.
  child.postMessage('after exit');
}

async function pauseAndResume() {
  const child = utilityProcess.fork(childPath, ['pause']);
  const exited = exitOnce(child);
  child.postMessage('a');
  assert.deepStrictEqual(await nextMessage(child), { first: 'a' });
  // The child has no listener now: these wait until it adds one.
  child.postMessage('b');
  child.postMessage('c');
  assert.deepStrictEqual(await nextMessage(child), { rest: ['b', 'c'] });
  assert.strictEqual(child.kill(), true);
  assert.strictEqual(typeof (await exited), 'number');
}

function nextPortEvent(port, name = 'message') {
  return new Promise((resolve) => port.once(name, resolve));
}

// A port sent to the child carries messages both ways, and can itself carry
// further ports.
async function transferredPorts() {
  const child = utilityProcess.fork(childPath, ['ports']);
  const exited = exitOnce(child);
  const { port1, port2 } = new MessageChannelMain();
  child.postMessage('over the port', [port2]);
  // Already sent: the port cannot go a second time.
  assert.throws(() => child.postMessage('again', [port2]),
    { message: 'Port at index 0 is already neutered.' });
  port1.start();
  assert.deepStrictEqual((await nextPortEvent(port1)).data,
    { hello: 'over the port' });
  port1.postMessage(new Map([['n', 1]]));
  assert.deepStrictEqual((await nextPortEvent(port1)).data,
    { echo: new Map([['n', 1]]) });

  const inner = new MessageChannelMain();
  inner.port1.start();
  port1.postMessage('with a port', [inner.port2]);
  assert.deepStrictEqual((await nextPortEvent(inner.port1)).data,
    { through: 'inner', got: 'with a port' });
  // The child closed its end: ours closes itself.
  await nextPortEvent(inner.port1, 'close');

  port1.postMessage('close');
  await nextPortEvent(port1, 'close');
  child.kill();
  await exited;
}

// A closed port can still be sent, whether the script closed it or its peer
// went, and arrives closed; once sent, it cannot go again.
async function closedPortsTravel() {
  const carrier = new MessageChannelMain();
  carrier.port2.start();
  const closedHere = new MessageChannelMain().port1;
  closedHere.close();
  const pair = new MessageChannelMain();
  pair.port2.start();
  const peerGone = nextPortEvent(pair.port2, 'close');
  pair.port1.close();
  await peerGone;
  for (const [label, port] of [['closed', closedHere], ['peer gone', pair.port2]]) {
    carrier.port1.postMessage(label, [port]);
    const event = await nextPortEvent(carrier.port2);
    assert.strictEqual(event.data, label);
    assert.strictEqual(event.ports.length, 1, label);
    const received = event.ports[0];
    const closed = nextPortEvent(received, 'close');
    received.start();
    await closed;
    assert.throws(() => carrier.port1.postMessage('again', [port]),
      { message: 'Port at index 0 is already neutered.' }, label);
  }
}

async function portRules() {
  const child = utilityProcess.fork(childPath, ['port-rules']);
  const exited = exitOnce(child);
  assert.deepStrictEqual(await nextMessage(child), {
    cloneFailure: 'An object could not be cloned.',
    reassign: 'TypeError',
    samePort: true,
    type: 'utility',
  });
  child.kill();
  await exited;
}

// Everything a child posted before it exited arrives, in order, before its
// "exit": more than the channel holds at once, while the main script is too
// busy to read when the child goes, and when the child goes without reading
// what the main script posted to it.
async function nothingLostAtExit() {
  const rows = [
    // [count, filler length, main script busy after spawn (ms), posted to
    // the child]
    [2000, 0, 0, false],
    [400, 20000, 0, false],
    [100, 0, 1000, false],
    [100, 0, 1000, true],
  ];
  for (const [count, size, busyMs, posted] of rows) {
    const label = `${count} x ${size} bytes, busy ${busyMs} ms` +
      (posted ? ', left unread' : '');
    const child = utilityProcess.fork(childPath,
      ['burst-exit', String(count), String(size)]);
    if (posted) child.postMessage('never read');
    const received = [];
    child.on('message', (data) => received.push(data.i));
    if (busyMs) {
      child.once('spawn', () => {
        const end = Date.now() + busyMs;
        while (Date.now() < end);
      });
    }
    const code = await new Promise((resolve) => child.once('exit', resolve));
    assert.strictEqual(code, 3, label);
    assert.strictEqual(received.length, count, label);
    assert.ok(received.every((i, n) => i === n), `${label}: out of order`);
  }
}

app.whenReady().then(check(async () => {
  await nothingLostAtExit();
  await lateListenerAndExitCode();
  await pauseAndResume();
  await transferredPorts();
  await closedPortsTravel();
  await portRules();
  app.quit();
})).catch(failNow);
