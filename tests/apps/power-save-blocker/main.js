'use strict';

// powerSaveBlocker beside a fake login manager and screen saver: ids and
// stop() results, one wake lock of the strongest running type ("idle"
// block lock of the login manager, plus a screen-saver inhibition while a
// display blocker runs), argument errors, and blockers stopped while the
// services' replies are still on their way leaving nothing held.
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app, powerSaveBlocker } = require('kestrune');
const { failNow } = require('../support/check');
const { runBesideFake, control, fakeState, waitFor, settle } =
  require('../support/fake-power');

if (!process.env.FAKE_POWER_BUS) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'power-save-blocker-'));
  const status = runBesideFake(__dirname, { log: path.join(work, 'log') });
  fs.rmSync(work, { recursive: true, force: true });
  app.exit(status === 0 ? 0 : 1);
  return;
}

const openLocks = (state) => state.locks.filter((l) => l.open);
const activeInhibitions = (state) => state.inhibitions.filter((i) => i.active);

async function main() {
  // No readiness needed.
  assert.strictEqual(powerSaveBlocker.isStarted(0), false);
  const suspension = powerSaveBlocker.start('prevent-app-suspension');
  assert.strictEqual(suspension, 0);
  let state = await waitFor(() => openLocks(fakeState()).length === 1 && fakeState(),
    'the idle lock');
  assert.deepStrictEqual(
    state.locks.map(({ what, who, why, mode }) => ({ what, who, why, mode })),
    [{ what: 'idle', who: 'kestrune', why: 'Kestrune', mode: 'block' }]);
  assert.deepStrictEqual(state.inhibitions, []);

  await app.whenReady();
  const display = powerSaveBlocker.start('prevent-display-sleep');
  assert.strictEqual(display, 1);
  state = await waitFor(() => activeInhibitions(fakeState()).length === 1 && fakeState(),
    'the screen-saver inhibition');
  assert.strictEqual(state.inhibitions[0].application, 'kestrune');
  assert.strictEqual(state.inhibitions[0].reason, 'Kestrune');
  assert.strictEqual(state.locks.length, 1, 'one wake lock, not one per blocker');

  // Back to the weaker type: the display is let go, the idle lock stays.
  assert.strictEqual(powerSaveBlocker.stop(display), true);
  assert.strictEqual(powerSaveBlocker.isStarted(display), false);
  assert.strictEqual(powerSaveBlocker.isStarted(suspension), true);
  state = await waitFor(() => activeInhibitions(fakeState()).length === 0 && fakeState(),
    'the UnInhibit');
  assert.strictEqual(openLocks(state).length, 1);
  assert.strictEqual(powerSaveBlocker.stop(display), false);

  // The last one goes: nothing is held.
  assert.strictEqual(powerSaveBlocker.stop(suspension), true);
  state = await waitFor(() => openLocks(fakeState()).length === 0 && fakeState(),
    'the idle lock to be closed');
  assert.strictEqual(powerSaveBlocker.stop(suspension), false);
  assert.strictEqual(powerSaveBlocker.isStarted(12345), false);

  // Bad arguments throw and change nothing, not even the next id.
  for (const bad of [['prevent-display-Sleep'], ['bogus'], [], [1], [null]]) {
    assert.throws(() => powerSaveBlocker.start(...bad), TypeError);
  }
  for (const bad of [['0'], [1.5], [], [{}]]) {
    assert.throws(() => powerSaveBlocker.stop(...bad), TypeError);
    assert.throws(() => powerSaveBlocker.isStarted(...bad), TypeError);
  }

  // Started and stopped before the services answered: once they do,
  // what was handed out is given back at once, for either type.
  let next = 2;
  for (const type of ['prevent-app-suspension', 'prevent-display-sleep']) {
    const before = fakeState();
    control('Hold', 'boolean:true');
    const quick = powerSaveBlocker.start(type);
    assert.strictEqual(quick, next++);
    assert.strictEqual(powerSaveBlocker.stop(quick), true);
    const inhibitions = before.inhibitions.length + (type === 'prevent-display-sleep' ? 1 : 0);
    await waitFor(() => fakeState().locks.length === before.locks.length + 1 &&
      fakeState().inhibitions.length === inhibitions, 'the held requests');
    control('Hold', 'boolean:false');
    state = await settle();
    assert.deepStrictEqual(openLocks(state), [], `${type}: a late lock was kept`);
    assert.deepStrictEqual(activeInhibitions(state), [], `${type}: a late inhibition was kept`);
  }

  // Stopped and started again while the first reply is on its way: the
  // one lock that arrives is kept.
  control('Hold', 'boolean:true');
  const again = powerSaveBlocker.start('prevent-app-suspension');
  powerSaveBlocker.stop(again);
  const kept = powerSaveBlocker.start('prevent-app-suspension');
  assert.deepStrictEqual([again, kept], [4, 5]);
  control('Hold', 'boolean:false');
  state = await settle();
  assert.strictEqual(openLocks(state).length, 1);
  assert.strictEqual(state.locks.length, 4, 'no second request while one was on its way');
  powerSaveBlocker.stop(kept);
  await waitFor(() => openLocks(fakeState()).length === 0, 'the last lock to go');

  // The buses going away does not end the application; blockers go on
  // answering.
  const display2 = powerSaveBlocker.start('prevent-display-sleep');
  await waitFor(() => activeInhibitions(fakeState()).length === 1, 'the inhibition');
  app.on('before-quit', () => failNow(new Error('the lost bus made the application quit')));
  control('StopBus');
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.strictEqual(powerSaveBlocker.stop(display2), true);
  assert.strictEqual(powerSaveBlocker.isStarted(powerSaveBlocker.start('prevent-app-suspension')),
    true);
  await new Promise((resolve) => setTimeout(resolve, 200));
}

main().then(() => app.exit(0), failNow);
