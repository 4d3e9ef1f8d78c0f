'use strict';

// Ports posted to, started, handed on (within the main script and through a
// utility process), closed (here and in the utility process), dropped for
// the collector and killed with the utility process holding them, in a
// random order, with large messages that fill their channels: every message
// arrives once and in order, and a close comes only after everything the
// closed side sent.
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

// Ends of `count` new channels, numbered on from `first` (even: an end's
// peer is the end whose id differs in the lowest bit).
function makeEnds(first, count) {
  const ends = [];
  for (let i = 0; i < count; i++) {
    const { port1, port2 } = new MessageChannelMain();
    const channel = first / 2 + i;
    for (const port of [port1, port2]) {
      ends.push({
        id: first + ends.length, channel, port, started: false, closed: false,
        inFlight: false, sent: 0, received: 0, finSeen: false,
        gotClose: false,
      });
    }
  }
  return ends;
}

// A utility process that hands ports back through a carrier channel. Ports
// are closed only by one that is never killed: a kill also ends what that
// process still has to deliver for a port it closed, which no peer could
// then count on.
function forkChild(onBack) {
  const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
  const carrier = new MessageChannelMain();
  const life = {
    child,
    exited: new Promise((resolve) => child.once('exit', resolve)),
    carrierClosed: new Promise((resolve) => carrier.port1.once('close', resolve)),
    spawned: new Promise((resolve) => child.once('spawn', resolve)),
  };
  carrier.port1.on('message', check(onBack));
  carrier.port1.start();
  child.postMessage('carrier', [carrier.port2]);
  return life;
}

async function run(seed) {
  const random = randomFrom(seed);
  const ends = [];
  const peer = (end) => ends[end.id ^ 1];
  let settle = null;
  const done = new Promise((resolve) => { settle = resolve; });
  let finishing = false;
  // Ends whose port the utility process to be killed holds.
  const inVictim = new Set();

  function finished() {
    return ends.every((end) => end.closed ||
      (peer(end).closed ? end.gotClose
        : end.finSeen && end.received === peer(end).sent));
  }

  function checkClosedAfterAll(end) {
    assert.strictEqual(end.received, peer(end).sent,
      `seed ${seed}, channel ${end.channel}: closed before all was received`);
    end.gotClose = true;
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
      if (peer(end).dying) {
        // Its other side went with the killed process; judged once the
        // kill has settled which ports came back.
        end.closedEarly = true;
        return;
      }
      assert.ok(peer(end).closed,
        `seed ${seed}, channel ${end.channel}: closed while both sides open`);
      checkClosedAfterAll(end);
      if (finishing && finished()) settle();
    }));
  }

  function arrived(end, port) {
    end.port = port;
    end.inFlight = false;
    end.dying = false;
    attach(end);
    if (end.started) end.port.start();
  }

  // The ports are made by makeEnds, outside this function: a port held in
  // one of its suspended frame's registers could never be collected.
  function addChannels(count) {
    const added = makeEnds(ends.length, count);
    ends.push(...added);
    for (const end of added) attach(end);
  }
  addChannels(kChannels);
  const onBack = ({ data, ports }) => {
    if (data.closed === undefined) {
      inVictim.delete(data.id);
      arrived(ends[data.id], ports[0]);
    } else {
      ends[data.closed].inFlight = false;
    }
  };
  const closer = forkChild(onBack);
  let victim = forkChild(onBack);

  async function killVictim() {
    await victim.spawned;
    // Ports it had already posted back still arrive until its carrier
    // closes; the ones still missing then went with it.
    for (const id of inVictim) ends[id].dying = true;
    assert.ok(victim.child.kill(), `seed ${seed}: kill after spawn`);
    await victim.exited;
    await victim.carrierClosed;
    for (const id of inVictim) {
      const end = ends[id];
      end.closed = true;
      end.inFlight = false;
      end.dying = false;
      if (peer(end).closedEarly) checkClosedAfterAll(peer(end));
    }
    for (const end of ends) {
      assert.ok(!end.closedEarly || peer(end).closed,
        `seed ${seed}, channel ${end.channel}: closed though its other side came back`);
    }
    inVictim.clear();
    // New channels keep the stress going.
    addChannels(kChannels / 2);
    victim = forkChild(onBack);
  }

  function post(end, fin = false) {
    const message = { channel: end.channel, seq: end.sent++, fin };
    if (!fin && random(4) === 0) message.big = big;
    end.port.postMessage(message);
  }

  const killSteps = [100 + random(250), 400 + random(250)];
  for (let step = 0; step < kSteps; step++) {
    if (step % 8 === 0) await tick();
    if (killSteps.includes(step)) await killVictim();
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
      closer.child.postMessage({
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
      const where = random(3);
      if (where < 2) {
        const target = where === 0 ? closer : victim;
        if (target === victim) inVictim.add(end.id);
        target.child.postMessage({ id: end.id, delay: random(20) }, [old]);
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
  for (const child of [closer, victim]) {
    child.child.kill();
    await child.exited;
  }
}

app.whenReady().then(check(async () => {
  for (const seed of kSeeds) await run(seed);
  app.quit();
})).catch(failNow);
