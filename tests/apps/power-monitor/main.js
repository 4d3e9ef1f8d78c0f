'use strict';

// powerMonitor beside a fake login manager, UPower and screen saver on a
// private bus, with an X server of its own for the idle time: the
// inhibitor locks with their texts; suspend listeners running while the
// sleep lock is still held, and the lock given back afterwards; shutdown
// listening following the "shutdown" listeners, a preventDefault keeping
// the lock; signals from anyone but the login manager ignored; locks let
// go before their replies came leaving nothing behind; the power source;
// the idle state and its argument errors.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app, powerMonitor } = require('kestrune');
const { failNow } = require('../support/check');
const { startPrivateX } = require('../support/private-x');
const { runBesideFake, dbusSend, control, fakeState, waitFor, settle } =
  require('../support/fake-power');

if (!process.env.FAKE_POWER_BUS) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'power-monitor-'));
  startPrivateX({ size: '320x240' }).then(({ display, stop }) => {
    const runs = [
      ['with-login-manager', []],
      ['without-login-manager', ['--no-login-manager']],
    ];
    let failed = false;
    for (const [name, fakeArgs] of runs) {
      const status = runBesideFake(__dirname, {
        log: path.join(work, `${name}.log`), fakeArgs,
        env: { POWER_MONITOR_SCENARIO: name, DISPLAY: display },
      });
      if (status !== 0) {
        console.error(`scenario ${name} failed`);
        failed = true;
      }
    }
    stop();
    fs.rmSync(work, { recursive: true, force: true });
    app.exit(failed ? 1 : 0);
  }).catch(failNow);
  return;
}

const sleepLocks = (state) => state.locks.filter((l) => l.what === 'sleep');
const shutdownLocks = (state) => state.locks.filter((l) => l.what === 'shutdown');
const open = (locks) => locks.filter((l) => l.open);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function checkQueries() {
  // The queries need neither a listener nor readiness.
  assert.strictEqual(powerMonitor.onBatteryPower, false);
  assert.strictEqual(powerMonitor.isOnBatteryPower(), false);
  assert.strictEqual(powerMonitor.getCurrentThermalState(), 'unknown');
  for (const threshold of [0, -1, -2147483648]) {
    assert.throws(() => powerMonitor.getSystemIdleState(threshold), {
      name: 'TypeError', message: 'Invalid idle threshold, must be greater than 0' });
  }
  for (const bad of ['60', 1.5, undefined, null, {}]) {
    assert.throws(() => powerMonitor.getSystemIdleState(bad), TypeError);
  }
  assert.ok(Number.isInteger(powerMonitor.getSystemIdleTime()));
}

async function checkIdle() {
  // Nobody types on this X server: after two seconds the user counts as
  // idle for a two-second threshold (equality counts), and input makes
  // them active again.
  const start = powerMonitor.getSystemIdleTime();
  await sleep(2200);
  const idle = powerMonitor.getSystemIdleTime();
  assert.ok(idle >= 2 && idle >= start + 1, `idle for ${idle}s`);
  assert.strictEqual(powerMonitor.getSystemIdleState(2), 'idle');
  childProcess.execFileSync('xdotool', ['mousemove', '10', '10', 'mousemove', '20', '20']);
  assert.ok(powerMonitor.getSystemIdleTime() <= 1);
  assert.strictEqual(powerMonitor.getSystemIdleState(2), 'active');
  // A locked screen wins over any idle time.
  control('SetLocked', 'boolean:true');
  assert.strictEqual(powerMonitor.getSystemIdleState(2), 'locked');
  assert.strictEqual(powerMonitor.getSystemIdleState(100000), 'locked');
  control('SetLocked', 'boolean:false');
  assert.strictEqual(powerMonitor.getSystemIdleState(100000), 'active');
}

async function withLoginManager() {
  checkQueries();
  assert.deepStrictEqual((await settle()).locks, [], 'no lock before a listener');

  // A "shutdown" listener first of all: the native object comes with the
  // sleep lock, and shutdown listening is on at once.
  const first = () => {};
  powerMonitor.on('shutdown', first);
  let state = await waitFor(() => {
    const s = fakeState();
    return open(s.locks).length === 2 && s;
  }, 'the two locks');
  assert.deepStrictEqual(
    state.locks.map(({ what, who, why, mode }) => ({ what, who, why, mode }))
      .sort((a, b) => a.what.localeCompare(b.what)),
    [{ what: 'shutdown', who: 'kestrune', why: 'Ensure a clean shutdown', mode: 'delay' },
      { what: 'sleep', who: 'kestrune', why: 'Application cleanup before suspend',
        mode: 'delay' }]);
  const us = state.locks[0].sender;

  // Two listeners, one removed: the lock stays; the second: it goes.
  const second = () => {};
  powerMonitor.on('shutdown', second);
  powerMonitor.removeListener('shutdown', first);
  state = await settle();
  assert.strictEqual(shutdownLocks(state).length, 1, 'not asked for twice');
  assert.strictEqual(open(shutdownLocks(state)).length, 1);
  powerMonitor.removeListener('shutdown', second);
  await waitFor(() => open(shutdownLocks(fakeState())).length === 0, 'the shutdown lock to go');

  // Suspend: the listeners run while the sleep lock is still held, then it
  // is given back; on resume a new one is taken.
  const heard = [];
  powerMonitor.on('suspend', (...args) => {
    assert.strictEqual(args.length, 1);
    assert.strictEqual(typeof args[0].preventDefault, 'function');
    heard.push(['suspend', open(sleepLocks(fakeState())).length]);
  });
  powerMonitor.on('resume', () => heard.push(['resume']));
  control('Emit', 'string:PrepareForSleep', 'boolean:true');
  await waitFor(() => heard.length === 1, 'suspend');
  assert.deepStrictEqual(heard, [['suspend', 1]]);
  await waitFor(() => open(sleepLocks(fakeState())).length === 0, 'the sleep lock to go');
  control('Emit', 'string:PrepareForSleep', 'boolean:false');
  await waitFor(() => heard.length === 2, 'resume');
  assert.deepStrictEqual(heard[1], ['resume']);
  state = await waitFor(() => {
    const s = fakeState();
    return open(sleepLocks(s)).length === 1 && s;
  }, 'a new sleep lock');
  assert.strictEqual(sleepLocks(state).length, 2);

  // Nobody but the login manager speaks for it: not a broadcast from
  // another client, not a signal sent straight to us, not a malformed one.
  for (const dest of [[], [`--dest=${us}`]]) {
    dbusSend(['--type=signal', ...dest, '/org/freedesktop/login1',
      'org.freedesktop.login1.Manager.PrepareForSleep', 'boolean:true']);
    dbusSend(['--type=signal', ...dest, '/org/freedesktop/login1',
      'org.freedesktop.login1.Manager.PrepareForShutdown', 'boolean:true']);
  }
  control('EmitText', 'string:PrepareForSleep', 'string:true');
  state = await settle();
  await sleep(100);
  assert.strictEqual(heard.length, 2, 'a forged signal was heard');
  assert.strictEqual(open(sleepLocks(state)).length, 1);

  // A shutdown listener that prevents it keeps the lock.
  const shutdowns = [];
  const preventing = (event) => {
    shutdowns.push('prevented');
    event.preventDefault();
  };
  powerMonitor.on('shutdown', preventing);
  await waitFor(() => open(shutdownLocks(fakeState())).length === 1, 'the shutdown lock');
  control('Emit', 'string:PrepareForShutdown', 'boolean:true');
  await waitFor(() => shutdowns.length === 1, 'shutdown');
  state = await settle();
  assert.strictEqual(open(shutdownLocks(state)).length, 1, 'kept by preventDefault');
  powerMonitor.removeListener('shutdown', preventing);
  await waitFor(() => open(shutdownLocks(fakeState())).length === 0, 'the lock to go');

  // Without preventDefault it is given back once the listeners ran.
  powerMonitor.on('shutdown', () => shutdowns.push('allowed'));
  await waitFor(() => open(shutdownLocks(fakeState())).length === 1, 'the shutdown lock');
  control('Emit', 'string:PrepareForShutdown', 'boolean:true');
  await waitFor(() => shutdowns.length === 2, 'shutdown');
  assert.deepStrictEqual(shutdowns, ['prevented', 'allowed']);
  await waitFor(() => open(shutdownLocks(fakeState())).length === 0, 'the lock to go');
  powerMonitor.removeAllListeners('shutdown');

  // Added and removed before the login manager answered: once it does,
  // the lock is closed at once. The same for a sleep lock asked for on
  // resume and let go on the next suspend before its reply.
  const locksBefore = fakeState().locks.length;
  control('Hold', 'boolean:true');
  const brief = () => {};
  powerMonitor.on('shutdown', brief);
  powerMonitor.removeListener('shutdown', brief);
  control('Emit', 'string:PrepareForSleep', 'boolean:true');
  await waitFor(() => heard.length === 3, 'suspend');
  await waitFor(() => open(sleepLocks(fakeState())).length === 0, 'the sleep lock to go');
  control('Emit', 'string:PrepareForSleep', 'boolean:false');
  await waitFor(() => heard.length === 4, 'resume');
  control('Emit', 'string:PrepareForSleep', 'boolean:true');
  await waitFor(() => heard.length === 5, 'suspend');
  await waitFor(() => fakeState().locks.length === locksBefore + 2, 'the held requests');
  control('Hold', 'boolean:false');
  state = await settle();
  assert.deepStrictEqual(open(state.locks), [], 'a lock outlived its listener');
  assert.deepStrictEqual(heard.slice(2).map(([name]) => name),
    ['suspend', 'resume', 'suspend']);

  // The power source, told by UPower.
  const sources = [];
  powerMonitor.on('on-battery', (event) => sources.push(['on-battery', typeof event]));
  powerMonitor.on('on-ac', (event) => sources.push(['on-ac', typeof event]));
  control('SetOnBattery', 'boolean:true');
  await waitFor(() => sources.length === 1, 'on-battery');
  assert.strictEqual(powerMonitor.onBatteryPower, true);
  control('SetOnBattery', 'boolean:false');
  await waitFor(() => sources.length === 2, 'on-ac');
  assert.deepStrictEqual(sources, [['on-battery', 'object'], ['on-ac', 'object']]);
  assert.strictEqual(powerMonitor.isOnBatteryPower(), false);

  await app.whenReady();
  await checkIdle();
}

async function withoutLoginManager() {
  // No login manager: no locks, no events, nothing breaks.
  const heard = [];
  powerMonitor.on('shutdown', () => heard.push('shutdown'));
  powerMonitor.on('suspend', () => heard.push('suspend'));
  const state = await settle();
  assert.deepStrictEqual(state.locks, []);
  powerMonitor.removeAllListeners('shutdown');
  checkQueries();
  assert.deepStrictEqual(heard, []);
}

const scenarios = {
  'with-login-manager': withLoginManager,
  'without-login-manager': withoutLoginManager,
};
scenarios[process.env.POWER_MONITOR_SCENARIO]().then(() => app.exit(0), failNow);
