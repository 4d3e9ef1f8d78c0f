'use strict';

// A utility process's life seen from the main script: pid and kill before
// "spawn", piped output, environment and working directory, and exactly one
// "exit" however the child ends (its own exit, kill, a crash, an uncaught
// error, a launch that fails).
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app, utilityProcess } = require('kestrune');
const { check, failNow } = require('../support/check');

const childPath = path.join(__dirname, 'child.js');

// Records the events of a child in order; resolves once "exit" came and
// nothing followed it for a while.
function lifecycle(child) {
  const events = [];
  child.on('spawn', () => events.push('spawn'));
  return new Promise((resolve) => {
    child.on('exit', check((code) => {
      events.push('exit');
      assert.strictEqual(typeof code, 'number');
      setTimeout(check(() => {
        assert.strictEqual(events.filter((e) => e === 'exit').length, 1,
          `events: ${events}`);
        resolve({ code, events });
      }), 500);
    }));
  });
}

function nextMessage(child) {
  return new Promise((resolve) => child.once('message', resolve));
}

function collect(stream) {
  let text = '';
  stream.setEncoding('utf8');
  stream.on('data', (chunk) => { text += chunk; });
  return () => text;
}

async function until(condition) {
  for (let i = 0; i < 200 && !condition(); i++) {
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  assert.ok(condition(), 'timed out');
}

async function beforeSpawnAndPipedOutput() {
  // Options in place of args: no arguments, both streams piped.
  const child = utilityProcess.fork(childPath, { stdio: 'pipe' });
  assert.strictEqual(child.pid, undefined);
  assert.strictEqual(child.kill(), false);
  assert.ok(child.stdout && child.stderr);
  const ended = lifecycle(child);
  const out = collect(child.stdout);
  const err = collect(child.stderr);
  await until(() => out() === 'to stdout\n' && err() === 'to stderr\n');
  child.postMessage('exit');
  const { code, events } = await ended;
  assert.strictEqual(code, 0);
  assert.deepStrictEqual(events, ['spawn', 'exit']);
  assert.strictEqual(child.stdout, null);
  assert.strictEqual(child.stderr, null);
}

async function environmentAndDirectory() {
  process.env.UTILITY_LIFECYCLE_MARK = 'from-parent';
  const cwd = fs.realpathSync(os.tmpdir());
  const rows = [
    // [options, check of what the child saw]
    [{ env: {}, cwd }, (seen) => {
      assert.strictEqual(seen.env.UTILITY_LIFECYCLE_MARK, 'from-parent');
      assert.strictEqual(seen.cwd, cwd);
    }],
    [{ env: { ONLY: 'this' }, execArgv: ['--no-deprecation'] }, (seen) => {
      assert.deepStrictEqual(seen.env, { ONLY: 'this' });
      assert.deepStrictEqual(seen.execArgv, ['--no-deprecation']);
      assert.strictEqual(seen.cwd, process.cwd());
    }],
  ];
  for (const [options, verify] of rows) {
    const child = utilityProcess.fork(childPath, ['describe'], options);
    const ended = lifecycle(child);
    verify(await nextMessage(child));
    child.postMessage('exit');
    assert.strictEqual((await ended).code, 0);
  }
}

async function endings() {
  const rows = [
    // [name, args, options, after spawn, exit code]: a child ended by a
    // signal reports the signal's number, never 0.
    ['kill', ['idle'], {}, (child) => assert.strictEqual(child.kill(), true),
      os.constants.signals.SIGTERM],
    ['abort', ['abort'], { stdio: 'ignore' }, () => {},
      os.constants.signals.SIGABRT],
    ['segmentation fault', ['segv'], { stdio: 'ignore' }, () => {},
      os.constants.signals.SIGSEGV],
    ['uncaught error', ['throw'], { stdio: 'ignore' }, () => {}, 1],
  ];
  for (const [name, args, options, afterSpawn, expectedCode] of rows) {
    const child = utilityProcess.fork(childPath, args, options);
    const ended = lifecycle(child);
    child.once('spawn', check(() => afterSpawn(child)));
    const { code, events } = await ended;
    assert.deepStrictEqual(events, ['spawn', 'exit'], name);
    assert.strictEqual(code, expectedCode, name);
    assert.strictEqual(child.pid, undefined, name);
    assert.strictEqual(child.kill(), false, name);
  }
}

async function launchFailure() {
  const missing = path.join(os.tmpdir(), 'no-such-directory-for-utility');
  const child = utilityProcess.fork(childPath, [], { cwd: missing });
  const { code, events } = await lifecycle(child);
  assert.strictEqual(code, 0);
  assert.deepStrictEqual(events, ['exit']);
}

app.whenReady().then(check(async () => {
  await beforeSpawnAndPipedOutput();
  await environmentAndDirectory();
  await endings();
  await launchFailure();
  app.quit();
})).catch(failNow);
