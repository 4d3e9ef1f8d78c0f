'use strict';

// Messages posted to a utility process that never reads them queue in the
// browser without limit; what they hold is given back once the child is
// gone, whether it was killed or ended by itself, and floods in a row do
// not add up.
const assert = require('node:assert');
const path = require('node:path');
const v8 = require('node:v8');
const vm = require('node:vm');
const { app, utilityProcess } = require('kestrune');
const { check, failNow } = require('../support/check');

const childPath = path.join(__dirname, 'child.js');

v8.setFlagsFromString('--expose-gc');
const gc = vm.runInNewContext('gc');

const kMiB = 1 << 20;
const kCount = 64;

// Resident memory of the browser process in MiB, after a full collection.
function residentMiB() {
  gc();
  return process.memoryUsage().rss / kMiB;
}

function nextEvent(emitter, name) {
  return new Promise((resolve) => emitter.once(name, resolve));
}

async function floodUntilGone(how) {
  const child = utilityProcess.fork(childPath, how === 'exits' ? ['exit-later'] : []);
  const exited = nextEvent(child, 'exit');
  await nextEvent(child, 'spawn');
  const before = residentMiB();
  const filler = Buffer.alloc(kMiB, 3);
  for (let i = 0; i < kCount; i++) child.postMessage({ i, filler });
  const flooded = residentMiB();
  // Otherwise the check below would pass without anything to give back.
  assert.ok(flooded - before > kCount / 2,
    `${how}: the unread messages were not held (${before} -> ${flooded} MiB)`);
  if (how === 'killed') child.kill();
  await exited;
  // Lets the browser take the closed channel down.
  await new Promise((resolve) => setTimeout(resolve, 100));
  return { before, after: residentMiB() };
}

app.whenReady().then(check(async () => {
  let first = null;
  for (const how of ['killed', 'exits', 'killed', 'exits']) {
    const { before, after } = await floodUntilGone(how);
    first = first ?? before;
    assert.ok(after - before < kCount / 4,
      `${how}: ${after - before} MiB were kept after the child was gone`);
  }
  const last = residentMiB();
  assert.ok(last - first < kCount / 4,
    `floods in a row kept ${last - first} MiB`);
  app.quit();
})).catch(failNow);
