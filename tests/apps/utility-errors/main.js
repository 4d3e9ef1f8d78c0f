'use strict';

// The argument errors of utilityProcess.fork, of its postMessage and of
// message ports, each thrown synchronously with its own message; and the
// ports' delivery rules.
const assert = require('node:assert');
const path = require('node:path');
const { app, MessageChannelMain, utilityProcess } = require('kestrune');
const { check, failNow } = require('../support/check');

const childPath = path.join(__dirname, 'child.js');
const fork = (...args) => () => utilityProcess.fork(...args);
const stdioValues = 'inherit, pipe, ignore';

// [description, call, error class, message]
const cases = [
  ['no script', fork(), Error, 'Missing UtilityProcess entry script.'],
  ['empty script', fork(''), Error, 'Missing UtilityProcess entry script.'],
  ['execArgv not an array', fork(childPath, [], { execArgv: '--x' }),
    TypeError, 'execArgv must be an array of strings.'],
  ['serviceName not a string', fork(childPath, [], { serviceName: 1 }),
    TypeError, 'serviceName must be a string.'],
  ['cwd not a string', fork(childPath, [], { cwd: {} }),
    TypeError, 'cwd path must be a string.'],
  ['unknown stdio string', fork(childPath, [], { stdio: 'all' }),
    Error, `stdio must be of the following values: ${stdioValues}`],
  ['stdio list too short', fork(childPath, [], { stdio: ['ignore', 'pipe'] }),
    Error, 'configuration missing for stdin, stdout or stderr.'],
  ['stdin piped', fork(childPath, [], { stdio: ['pipe', 'pipe', 'pipe'] }),
    Error, 'stdin value other than ignore is not supported.'],
  ['bad stdout', fork(childPath, [], { stdio: ['ignore', 'x', 'pipe'] }),
    Error, `stdout configuration must be of the following values: ${stdioValues}`],
  ['bad stderr', fork(childPath, [], { stdio: ['ignore', 'pipe', 'x'] }),
    Error, `stderr configuration must be of the following values: ${stdioValues}`],
  ['args not a list', fork(childPath, 'one'), TypeError,
    'Invalid value for args'],
  ['args holding a number', fork(childPath, ['a', 2]), TypeError,
    'Invalid value for args'],
  ['env value not a string', fork(childPath, [], { env: { A: 1 } }),
    TypeError, 'Invalid value for env'],
  ['env present but undefined', fork(childPath, [], { env: undefined }),
    TypeError, 'Invalid value for env'],
  ['execArgv present but undefined',
    fork(childPath, [], { execArgv: undefined }),
    TypeError, 'Invalid value for execArgv'],
  ['execArgv holding a number', fork(childPath, [], { execArgv: [1] }),
    TypeError, 'Invalid value for execArgv'],
  // A NUL would cut the string short on its way to the child.
  ['script path with a NUL', fork(`${childPath}\0.js`), TypeError,
    'Invalid value for modulePath'],
  ['argument with a NUL', fork(childPath, ['a\0b']), TypeError,
    'Invalid value for args'],
  ['cwd with a NUL', fork(childPath, [], { cwd: '/tmp\0x' }), TypeError,
    'Invalid value for cwd'],
  ['env value with a NUL', fork(childPath, [], { env: { A: 'x\0y' } }),
    TypeError, 'Invalid value for env'],
  ['env name with a NUL', fork(childPath, [], { env: { 'A\0B': 'x' } }),
    TypeError, 'Invalid value for env'],
  ['execArgv with a NUL', fork(childPath, [], { execArgv: ['--x\0'] }),
    TypeError, 'Invalid value for execArgv'],
  ['native fork without an object', () =>
    process._linkedBinding('kestrune_browser_utility_process')._fork(5),
  TypeError, 'Options must be an object.'],
];

function portCases() {
  const { port1 } = new MessageChannelMain();
  const other = new MessageChannelMain();
  return [
    ['port message without arguments', () => port1.postMessage(),
      TypeError, 'Expected at least one argument to postMessage'],
    ['port transfer not a list', () => port1.postMessage(1, 'x'),
      TypeError, 'transferables must be an array of MessagePorts'],
    ['port transfer of a plain object', () => port1.postMessage(1, [{}]),
      TypeError, 'Port at index 0 is not a valid port'],
    // Nothing would be written for the module: the message would arrive
    // as null.
    ['port message with a compiled module', () => port1.postMessage({
      keep: 1,
      module: new WebAssembly.Module(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])),
    }), Error, 'An object could not be cloned.'],
    ['port transferring itself', () => port1.postMessage(1, [port1]),
      Error, 'Port at index 0 contains the source port.'],
    ['port transferred twice in one list',
      () => port1.postMessage(1, [other.port1, other.port1]),
      Error, 'Port at index 1 is a duplicate.'],
  ];
}

async function portDelivery() {
  const { port1, port2 } = new MessageChannelMain();
  const got = [];
  port2.on('message', ({ data }) => got.push(data));
  // Posted before the receiving end starts; delivered in order once it does.
  for (const n of [1, 2, 3]) port1.postMessage(n);
  await new Promise((resolve) => setTimeout(resolve, 100));
  assert.deepStrictEqual(got, []);
  port2.start();
  await new Promise((resolve) => setTimeout(resolve, 100));
  assert.deepStrictEqual(got, [1, 2, 3]);

  // A refused transfer leaves the ports as they were.
  const spare = new MessageChannelMain();
  assert.throws(() => port1.postMessage(0, [spare.port1, spare.port1]));
  port1.postMessage('with spare', [spare.port1]);
  const [moved] = await new Promise((resolve) =>
    port2.once('message', ({ ports }) => resolve(ports)));
  moved.start();
  spare.port2.postMessage('through the moved port');
  assert.strictEqual(
    (await new Promise((resolve) => moved.once('message', resolve))).data,
    'through the moved port');

  // More ports than one message can carry: refused, and every port stays.
  const many = Array.from({ length: 129 }, () => new MessageChannelMain());
  assert.throws(() => port1.postMessage(0, many.map((c) => c.port1)),
    { message: 'Too many ports to transfer in one message.' });
  port1.postMessage('after the refused list', many.slice(0, 2).map((c) => c.port1));
  const carried = await new Promise((resolve) =>
    port2.once('message', ({ ports }) => resolve(ports)));
  assert.strictEqual(carried.length, 2);

  // A getter of the message sends the posting port itself away: nothing is
  // sent on it, and the port arrives where it was sent.
  const sender = new MessageChannelMain();
  const carrier = new MessageChannelMain();
  const onSender = [];
  sender.port2.on('message', ({ data }) => onSender.push(data));
  sender.port2.start();
  sender.port1.postMessage({
    get value() {
      carrier.port1.postMessage('moving', [sender.port1]);
      return 1;
    },
  });
  carrier.port2.start();
  const [arrived] = await new Promise((resolve) =>
    carrier.port2.once('message', ({ ports }) => resolve(ports)));
  arrived.postMessage('from the moved port');
  await new Promise((resolve) => setTimeout(resolve, 100));
  assert.deepStrictEqual(onSender, ['from the moved port']);

  // Closing one end closes the other; both then ignore postMessage.
  const closed = new Promise((resolve) => port2.once('close', resolve));
  port1.close();
  await closed;
  port1.postMessage('ignored');
  port2.postMessage('ignored');
}

app.whenReady().then(check(async () => {
  for (const [description, call, type, message] of [...cases, ...portCases()]) {
    assert.throws(call, (error) => {
      assert.strictEqual(error.constructor, type, description);
      assert.strictEqual(error.message, message, description);
      return true;
    }, description);
  }

  // A valid child for the postMessage checks.
  const child = utilityProcess.fork(childPath);
  const exited = new Promise((resolve) => child.once('exit', resolve));
  assert.throws(() => child.postMessage('x', [{}]),
    { name: 'TypeError', message: 'Invalid value for transfer' });
  assert.throws(() => child.postMessage(() => {}),
    { message: 'An object could not be cloned.' });
  assert.throws(() => child.postMessage('x',
    Array.from({ length: 129 }, () => new MessageChannelMain().port1)),
  { message: 'Too many ports to transfer in one message.' });
  // A transfer that is not a list is dropped; the message still goes.
  child.postMessage('exit', 'not a list');
  assert.strictEqual(await exited, 0);

  await portDelivery();
  app.quit();
})).catch(failNow);
