'use strict';

// The register*/intercept* families with their deprecated callbacks and
// warnings, each kind's answers as a page loads them, and the privileged
// schemes as switches of the browser and of a utility child.
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { PassThrough, Readable } = require('node:stream');
const { app, protocol, BrowserWindow, utilityProcess } = require('kestrune');
const { runWhenReady } = require('../support/gui');

// [argument, error message]
const badPrivileges = [
  ['app', 'Argument must be an array of custom schemes.'],
  [[5], 'Argument must be an array of custom schemes.'],
  [[{ privileges: { standard: true } }], 'Argument must be an array of custom schemes.'],
  [[{ scheme: 'cc', privileges: { codeCache: true } }],
    'Code cache can only be enabled when the custom scheme is registered as standard scheme.']
];
for (const [arg, message] of badPrivileges) {
  assert.throws(() => protocol.registerSchemesAsPrivileged(arg), { message });
}
assert.deepStrictEqual(protocol.getStandardSchemes(), []);
protocol.registerSchemesAsPrivileged([{ scheme: 'plain' }]);
assert.strictEqual(app.commandLine.hasSwitch('standard-schemes'), false);
protocol.registerSchemesAsPrivileged([{ scheme: 'kinds', privileges: { standard: true, secure: true, supportFetchAPI: true, corsEnabled: true } }]);
protocol.registerSchemesAsPrivileged([{ scheme: 'other', privileges: { standard: true, secure: true, stream: true, codeCache: true } }]);
assert.deepStrictEqual(protocol.getStandardSchemes(), ['kinds', 'other']);

const warnings = [];
process.on('warning', (w) => warnings.push(`${w.name}: ${w.message}`));

function childSwitches () {
  const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
  return new Promise((resolve) => {
    child.once('message', (switches) => {
      child.once('exit', () => resolve(switches));
      child.postMessage('exit');
    });
  });
}

runWhenReady(async () => {
  // Standard lists accumulate; the others name the last call's schemes.
  const expected = {
    'standard-schemes': 'kinds,other',
    'secure-schemes': 'other',
    'streaming-schemes': 'other',
    'code-cache-schemes': 'other',
    'fetch-schemes': 'kinds',
    'cors-schemes': 'kinds'
  };
  const child = await childSwitches();
  for (const [name, value] of Object.entries(expected)) {
    assert.strictEqual(app.commandLine.getSwitchValue(name), value, name);
    assert.strictEqual(child[name], value, `child ${name}`);
  }

  // Callback texts and warnings of the deprecated families.
  const calls = [];
  const cb = (err) => calls.push(err && err.message);
  const h = (req, done) => done('x');
  assert.strictEqual(protocol.registerStringProtocol('dup', h, cb), true);
  assert.strictEqual(protocol.registerStringProtocol('dup', h, cb), false);
  assert.strictEqual(protocol.unregisterProtocol('never', cb), false);
  assert.strictEqual(protocol.unregisterProtocol('dup', cb), true);
  assert.strictEqual(protocol.interceptStringProtocol('http', h, cb), true);
  assert.strictEqual(protocol.interceptBufferProtocol('http', h, cb), false);
  assert.strictEqual(protocol.isProtocolHandled('http'), true);
  assert.strictEqual(protocol.uninterceptProtocol('http', cb), true);
  assert.strictEqual(protocol.uninterceptProtocol('http', cb), false);
  assert.strictEqual(protocol.isProtocolHandled('http'), false);
  assert.deepStrictEqual(calls, [null, 'The scheme has been registered', 'The scheme has not been registered',
    null, null, 'The scheme has been intercepted', null, 'The scheme has not been intercepted']);
  // Schemes are taken exactly as given.
  protocol.registerStringProtocol('Case', h);
  assert.strictEqual(protocol.isProtocolRegistered('case'), false);
  assert.throws(() => protocol.registerStringProtocol('bad', 'not a function'), TypeError);
  await new Promise(setImmediate);
  assert.strictEqual(warnings.filter((w) => w === 'ProtocolDeprecateCallback: The callback argument of protocol module APIs is no longer needed.').length, 8);

  // Each kind's answers as a page loads them: [installer, answer, result].
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'protocol-families-'));
  const file = path.join(dir, 'f.txt');
  fs.writeFileSync(file, 'from file');
  const rows = [
    ['registerStringProtocol', 'plain text', 'text/html|plain text'],
    ['registerStringProtocol', { data: 'with head', mimeType: 'text/plain' }, 'text/plain|with head'],
    ['registerStringProtocol', { data: 5 }, 'failed -2'],
    ['registerBufferProtocol', Buffer.from('buffer'), 'text/html|buffer'],
    ['registerBufferProtocol', 'not an object', 'failed -11'],
    ['registerBufferProtocol', undefined, 'failed -11'],
    ['registerFileProtocol', file, 'text/plain|from file'],
    ['registerFileProtocol', { path: file }, 'text/plain|from file'],
    ['registerStreamProtocol', () => Readable.from([Buffer.from('str'), Buffer.from('eam')]), 'text/html|stream'],
    ['registerStreamProtocol', { data: null }, 'text/html|'],
    // Text from a stream with an encoding set is the body.
    ['registerStreamProtocol', () => Readable.from([Buffer.from('encoded')]).setEncoding('utf8'), 'text/html|encoded'],
    // Data that arrives after the stream first had nothing to give.
    ['registerStreamProtocol', () => { const p = new PassThrough(); setTimeout(() => p.end('late'), 50); return p; }, 'text/html|late'],
    ['registerStreamProtocol', { data: 'no stream' }, 'failed -2'],
    ['registerProtocol', { data: 'generic', headers: { 'content-type': 'text/plain; charset=utf-8' } }, 'text/plain|generic'],
    ['registerProtocol', () => ({ data: Readable.from([Buffer.from('generic stream')]) }), 'text/html|generic stream'],
    ['registerProtocol', { error: -6 }, 'failed -6'],
    ['registerProtocol', { nothing: true }, 'failed -2'],
    ['registerHttpProtocol', 'nope', 'failed -11']
  ];
  // A handler answering twice: the first answer serves, the second is ignored.
  rows.push(['registerStringProtocol', 'first', 'text/html|first']);
  const win = new BrowserWindow({ show: false });
  for (const [installer, answer, result] of rows) {
    protocol[installer]('kinds', (req, done) => {
      if (answer === undefined) done();
      else done(typeof answer === 'function' ? answer() : answer);
      if (answer === 'first') done('second');
    });
    let got;
    try {
      await win.loadURL('kinds://host/page');
      got = await win.webContents.mainFrame.executeJavaScript('document.contentType + "|" + document.body.textContent');
    } catch (error) {
      got = `failed ${error.errno}`;
    }
    assert.strictEqual(got, result, `${installer} ${JSON.stringify(answer)} gave ${got}`);
    protocol.unregisterProtocol('kinds');
  }
  win.destroy();
  fs.rmSync(dir, { recursive: true });
});
