'use strict';

// The single-instance lock across processes: this instance takes it,
// others started on the same user-data directory hand it their command
// line, working directory and data and get false; garbage written to the
// socket changes nothing; once the lock is released the next instance gets
// it.
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { app } = require('kestrune');
const { check, failNow } = require('../support/check');

const role = (process.argv.find((a) => a.startsWith('--role=')) || '').slice(7);
const userData = app.getPath('userData');

if (role) {
  // Another instance: asks for the lock with the data it was given, says
  // what it got, and ends.
  const data = process.env.SINGLE_INSTANCE_DATA;
  const got = data === undefined ? app.requestSingleInstanceLock() :
    app.requestSingleInstanceLock(JSON.parse(data));
  console.log(JSON.stringify({ got, has: app.hasSingleInstanceLock() }));
  if (got && role === 'holder') {
    // Holds it until its own quit gives it back.
    app.whenReady().then(() => setTimeout(() => app.quit(), 100));
  } else {
    app.exit(0);
  }
} else {
  runTest().catch(failNow);
}

// Runs another instance; resolves with its parsed output line.
function runInstance(extraArgs, { cwd = process.cwd(), data } = {}) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env };
    if (data === undefined) delete env.SINGLE_INSTANCE_DATA;
    else env.SINGLE_INSTANCE_DATA = JSON.stringify(data);
    const child = spawn(process.execPath,
      [`--user-data-dir=${userData}`, __dirname, ...extraArgs],
      { cwd, env, stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => { out += chunk; });
    child.on('error', reject);
    child.on('exit', (code) => {
      if (code !== 0) reject(new Error(`instance ${extraArgs} exited ${code}`));
      else resolve(JSON.parse(out.trim().split('\n').pop()));
    });
  });
}

function nextSecondInstance() {
  return new Promise((resolve) => {
    app.once('second-instance', (event, argv, cwd, data) =>
      resolve({ event, argv, cwd, data }));
  });
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Connects to the socket, writes `bytes`, closes its side and resolves
// with what came back.
function hostileClient(bytes) {
  return new Promise((resolve) => {
    const socket = net.connect(path.join(userData, 'SingletonSocket'));
    let answer = '';
    socket.on('data', (chunk) => { answer += chunk; });
    socket.on('error', () => resolve(answer));
    socket.on('close', () => resolve(answer));
    socket.end(bytes);
  });
}

async function runTest() {
  check(() => {
    assert.strictEqual(app.hasSingleInstanceLock(), false);
    assert.strictEqual(app.requestSingleInstanceLock(), true);
    assert.strictEqual(app.requestSingleInstanceLock(), true);
    assert.strictEqual(app.hasSingleInstanceLock(), true);
    assert.ok(fs.lstatSync(path.join(userData, 'SingletonLock')).isSymbolicLink());
  })();
  const events = [];
  app.on('second-instance', (event, argv, cwd, data) =>
    events.push({ argv, data }));
  await app.whenReady();

  // A second instance with data and a working directory of its own.
  const cwd = process.env.KESTRUNE_TEST_TMP;
  const seen = nextSecondInstance();
  const second = await runInstance(['--role=second', 'a b', '--flag=1'],
    { cwd, data: { hello: 'world', list: [1, 2] } });
  const { argv, cwd: seenCwd, data } = await seen;
  check(() => {
    assert.deepStrictEqual(second, { got: false, has: false });
    // As it was started, in its order.
    assert.deepStrictEqual(argv, [process.execPath, `--user-data-dir=${userData}`,
      __dirname, '--role=second', 'a b', '--flag=1']);
    assert.strictEqual(seenCwd, cwd);
    assert.deepStrictEqual(data, { hello: 'world', list: [1, 2] });
  })();

  // Without data the holder gets null.
  const seenAgain = nextSecondInstance();
  await runInstance(['--role=second']);
  const { data: noData } = await seenAgain;
  check(() => assert.strictEqual(noData, null))();

  // Garbage on the socket: no event, no answer, and the holder still
  // serves the next instance.
  const count = events.length;
  // Fields joined with NUL bytes, as the notification has them.
  const fields = (...parts) => Buffer.from(parts.join('\u0000'));
  const garbage = [
    Buffer.from('hello'),
    Buffer.from('START'),
    fields('START', '/tmp', ''),
    fields('START', '/tmp', '999999999', 'a'),
    fields('START', '/tmp', '0', ''),
    fields('START', '/tmp', '2', 'only-one'),
    fields('START', '/tmp', '1', 'prog', '99999', 'short'),
    fields('START', '/tmp', '1', 'prog', '-5', '\u001b[31mred'),
    fields('START', '/tmp', '1', 'prog', '4', 'abc'),
    fields('START', '/tmp', '1x', 'prog'),
    Buffer.alloc(2 * 1024 * 1024, 'x'),
  ];
  // Well-formed, with data that does not decode.
  const wellFormed = garbage.length;
  garbage.push(Buffer.concat([fields('START', '/tmp', '1', 'prog', '2', ''),
    Buffer.from([0xff, 0x0f])]));
  const answers = [];
  for (const bytes of garbage) answers.push(await hostileClient(bytes));
  await sleep(200);
  check(() => {
    assert.deepStrictEqual(answers,
      garbage.map((_, i) => (i === wellFormed ? 'ACK' : '')));
    // Only the one well-formed notification arrives, and its data, which
    // does not decode, is null; the rest is dropped without an event.
    assert.strictEqual(events.length, count + 1);
    assert.deepStrictEqual(events[count], { argv: ['prog'], data: null });
    assert.strictEqual(app.hasSingleInstanceLock(), true);
  })();
  const third = await runInstance(['--role=second']);
  check(() => assert.deepStrictEqual(third, { got: false, has: false }))();

  // A value that cannot be cloned throws before anything is taken or sent.
  app.releaseSingleInstanceLock();
  check(() => {
    assert.strictEqual(app.hasSingleInstanceLock(), false);
    assert.throws(() => app.requestSingleInstanceLock({ f() {} }),
      { message: 'An object could not be cloned.' });
    assert.strictEqual(app.hasSingleInstanceLock(), false);
    assert.strictEqual(fs.existsSync(path.join(userData, 'SingletonLock')), false);
  })();

  // After the release the next instance gets the lock, and gives it back
  // when it quits.
  const holder = await runInstance(['--role=holder']);
  check(() => {
    assert.deepStrictEqual(holder, { got: true, has: true });
    assert.strictEqual(fs.existsSync(path.join(userData, 'SingletonLock')), false);
    assert.strictEqual(app.requestSingleInstanceLock(), true);
  })();
  app.quit();
}
