'use strict';

// For tests beside fake-power-services.py: run a test application there,
// drive the fake and read what it saw.
const childProcess = require('node:child_process');
const path = require('node:path');

const kFake = path.join(__dirname, 'fake-power-services.py');
const kBus = process.env.FAKE_POWER_BUS;

// Runs the application in `dir` beside the fake (with `fakeArgs`) and
// returns its exit status.
function runBesideFake(dir, { log, fakeArgs = [], env = {} }) {
  const result = childProcess.spawnSync(kFake,
    ['--log', log, ...fakeArgs, '--', process.execPath, dir], {
      env: { ...process.env, ...env },
      stdio: ['ignore', 'inherit', 'inherit'],
    });
  return result.status;
}

function dbusSend(args) {
  return childProcess.execFileSync('dbus-send', [`--bus=${kBus}`, ...args],
    { encoding: 'utf8' });
}

// Calls a method of the fake's control interface; arguments in dbus-send's
// "type:value" form.
function control(method, ...args) {
  return dbusSend(['--print-reply=literal', '--dest=org.freedesktop.ScreenSaver',
    '/org/kestrune/FakeControl', `org.kestrune.FakeControl.${method}`, ...args]);
}

// { locks: [{ what, who, why, mode, sender, open }...],
//   inhibitions: [{ cookie, application, reason, sender, active }...] }
function fakeState() {
  return JSON.parse(control('State').trim());
}

async function waitFor(condition, what) {
  for (let i = 0; i < 200; i++) {
    const value = condition();
    if (value) return value;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Lets messages already sent arrive and be answered: a round trip through
// the fake after a pause.
async function settle() {
  await new Promise((resolve) => setTimeout(resolve, 150));
  return fakeState();
}

module.exports = { runBesideFake, dbusSend, control, fakeState, waitFor, settle };
