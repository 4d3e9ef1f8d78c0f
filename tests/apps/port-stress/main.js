'use strict';

// Ports posted to, started, handed on (within the main script and through a
// utility process), closed (here and in the utility process) and dropped
// for the collector, in a random order, with large messages that fill their
// channels: every message arrives once and in order, and a close comes only
// after everything the closed side sent.
const assert = require('node:assert');
const path = require('node:path');
const { app, MessageChannelMain, utilityProcess } = require('kestrune');
const v8 = require('node:v8');
const vm = require('node:vm');
const { check, failNow } = require('../support/check');

v8.setFlagsFromString('--expose-gc');
const gc = vm.runInNewContext('gc');

const kSeeds = [7, 1042, 90210];
const kSteps = 800;
const kChannels = 6;
const big = Buffer.alloc(3 << 20, 3);

function randomFrom(seed) {
  let s = seed >>> 0;
  return (n) => {
    s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    return s % n;
  };
}

const tick = () => new Promise((resolve) => setTimeout(resolve, 1));

function makeEnds() {
  const ends = [];
  for (let channel = 0; channel < kChannels; channel++) {
    const { port1, port2 } = new MessageChannelMain();
    for (const port of [port1, port2]) {
      ends.push({
        id: ends.length, channel, port, started: false, closed: false,
        inFlight: false, sent: 0, received: 0, finSeen: false,
        gotClose: false,
      });
    }
  }
  return ends;
}

async function run(seed, child, back) {
  const random = randomFrom(seed);
  const ends = [];
  const peer = (end) => ends[end.id ^ 1];
  let settle = null;
  const done = new Promise((resolve) => { settle = resolve; });
  let finishing = false;

  function finished() {
    return ends.every((end) => end.closed ||
      (peer(end).closed ? end.gotClose
        : end.finSeen && end.received === peer(end).sent));
  }

  function attach(end) {
    end.port.on('message', check(({ data }) => {
      const label = `seed ${seed}, channel ${end.channel}`;
      assert.strictEqual(data.channel, end.channel, label);
      assert.strictEqual(data.seq, end.received, `${label}: order`);
      end.received++;
      if (data.fin) end.finSeen = true;
      if (finishing && finished()) settle();
    }));
    end.port.on('close', check(() => {
      if (end.closed) return;
      const label = `seed ${seed}, channel ${end.channel}`;
      assert.ok(peer(end).closed, `${label}: closed while both sides open`);
      assert.strictEqual(end.received, peer(end).sent,
        `${label}: closed before all was received`);
      end.gotClose = true;
      if (finishing && finished()) settle();
    }));
  }

  function arrived(end, port) {
    end.port = port;
    end.inFlight = false;
    attach(end);
    if (end.started) end.port.start();
  }

  // Made outside this function: a port held in one of its suspended
  // frame's registers could never be collected.
  ends.push(...makeEnds());
  for (const end of ends) attach(end);
  back.handler = ({ data, ports }) => {
    if (data.closed === undefined) arrived(ends[data.id], ports[0]);
    else ends[data.closed].inFlight = false;
  };

  function post(end, fin = false) {
    const message = { channel: end.channel, seq: end.sent++, fin };
    if (!fin && random(4) === 0) message.big = big;
    end.port.postMessage(message);
  }

  for (let step = 0; step < kSteps; step++) {
    if (step % 8 === 0) await tick();
    const end = ends[random(ends.length)];
    if (end.inFlight || end.closed) continue;
    const op = random(20);
    if (op < 14) {
      post(end);
    } else if (op < 16) {
      if (!end.started) {
        end.started = true;
        end.port.start();
      }
    } else if (op === 16) {
      if (random(6) === 0 && !peer(end).closed) {
        end.closed = true;
        end.port.close();
      }
    } else if (op === 17 && random(3) === 0 && !peer(end).closed) {
      // The utility process posts some last words on it and closes it.
      const count = random(4);
      end.port.removeAllListeners();
      end.inFlight = true;
      end.closed = true;
      child.postMessage({
        closeIt: true, id: end.id, channel: end.channel, seq: end.sent, count,
        delay: random(20),
      }, [end.port]);
      end.sent += count;
    } else if (op === 18 && random(4) === 0 && !end.started &&
               !peer(end).closed) {
      // Nothing refers to it any more: collected, it closes.
      end.port.removeAllListeners();
      end.port = null;
      end.closed = true;
      if (random(2) === 0) gc();
    } else {
      const old = end.port;
      old.removeAllListeners();
      end.inFlight = true;
      if (random(2) === 0) {
        child.postMessage({ id: end.id, delay: random(20) }, [old]);
      } else {
        const carrier = new MessageChannelMain();
        carrier.port2.once('message', ({ ports }) => {
          carrier.port1.close();
          carrier.port2.close();
          arrived(end, ports[0]);
        });
        carrier.port2.start();
        carrier.port1.postMessage(null, [old]);
      }
    }
  }
  while (ends.some((end) => end.inFlight)) await tick();
  gc();
  finishing = true;
  for (const end of ends) {
    if (end.closed) continue;
    if (!end.started) {
      end.started = true;
      end.port.start();
    }
    if (!peer(end).closed) post(end, true);
  }
  if (finished()) settle();
  // A hang guard only, with what is still missing.
  const guard = setTimeout(() => failNow(new Error(
    `seed ${seed} stalled: ${JSON.stringify(ends.map((end) =>
      [end.channel, end.closed, end.sent, end.received, end.gotClose]))}`)),
  60000);
  await done;
  clearTimeout(guard);
  for (const end of ends) end.closed = true;
  for (const end of ends) if (end.port) end.port.close();
}

app.whenReady().then(check(async () => {
  const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const carrier = new MessageChannelMain();
  const back = { handler: null };
  carrier.port1.on('message', (event) => back.handler(event));
  carrier.port1.start();
  child.postMessage('carrier', [carrier.port2]);
  for (const seed of kSeeds) await run(seed, child, back);
  child.kill();
  await exited;
  app.quit();
})).catch(failNow);
