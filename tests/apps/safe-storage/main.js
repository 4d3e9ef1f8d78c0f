'use strict';

// safeStorage: refusals before ready; the basic store's private key file
// (encryption refused until plain-text use is allowed, a key that survives
// a restart); the secret service's key (a fake one on a private bus, filed
// once and reused, another store's key not decrypting); a key store that
// does not answer. Round trips, and the errors for ciphertexts that were
// altered or never encrypted.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app, safeStorage } = require('kestrune');
const { failNow } = require('../support/check');

const kNotReady = 'safeStorage cannot be used before app is ready';
const kEncryptUnavailable = 'Error while encrypting the text provided to ' +
  'safeStorage.encryptString. Encryption is not available.';
const kDecryptUnavailable = 'Error while decrypting the ciphertext provided ' +
  'to safeStorage.decryptString. Decryption is not available.';
const kNotEncrypted = 'Error while decrypting the ciphertext provided to ' +
  'safeStorage.decryptString. Ciphertext does not appear to be encrypted.';
const kDecryptFailed = 'Error while decrypting the ciphertext provided to ' +
  'safeStorage.decryptString.';
const kNotBuffer = 'Expected the first argument of decryptString() to be a buffer';
const kTexts = ['', 'plain ascii', 'caf\u00e9 \u00fc\u00df \u65e5\u672c\u8a9e',
  '\u{1f511} key', 'x'.repeat(100000), 'nul\u0000inside'];

const throwsMessage = (fn, message) =>
  assert.throws(fn, (e) => e instanceof Error && e.message === message);

function checkRoundTrips(tag) {
  for (const text of kTexts) {
    const encrypted = safeStorage.encryptString(text);
    assert.ok(Buffer.isBuffer(encrypted));
    assert.strictEqual(encrypted.subarray(0, 3).toString('latin1'), tag);
    assert.strictEqual(safeStorage.decryptString(encrypted), text);
    if (text.length > 3) {
      assert.strictEqual(encrypted.indexOf(Buffer.from(text)), -1);
      // A fresh nonce each time: equal texts do not give equal ciphertexts.
      assert.notDeepStrictEqual(safeStorage.encryptString(text), encrypted);
    }
  }
  assert.throws(() => safeStorage.encryptString(42), TypeError);
  assert.throws(() => safeStorage.encryptString(), TypeError);
}

function checkBadCiphertexts(tag) {
  assert.strictEqual(safeStorage.decryptString(Buffer.alloc(0)), '');
  for (const bytes of ['abc', 'xv10', 'v1', 'V10abc', `x${tag}`]) {
    throwsMessage(() => safeStorage.decryptString(Buffer.from(bytes)), kNotEncrypted);
  }
  for (const value of ['v10', undefined, null, 42, [118, 49, 48], { length: 3 }]) {
    throwsMessage(() => safeStorage.decryptString(value), kNotBuffer);
  }
  const good = safeStorage.encryptString('do not touch');
  const altered = [
    Buffer.concat([good.subarray(0, 10), Buffer.from([good[10] ^ 1]), good.subarray(11)]),
    Buffer.concat([good.subarray(0, -1), Buffer.from([good[good.length - 1] ^ 0x80])]),
    good.subarray(0, good.length - 1),
    good.subarray(0, 3),
    Buffer.concat([good, Buffer.from('x')]),
    Buffer.concat([Buffer.from(tag === 'v10' ? 'v11' : 'v10'), good.subarray(3)]),
  ];
  for (const bytes of altered) {
    throwsMessage(() => safeStorage.decryptString(bytes), kDecryptFailed);
  }
}

const scenarios = {
  // The basic store of a fresh user-data directory.
  'basic-first'({ saved }) {
    assert.strictEqual(safeStorage.getSelectedStorageBackend(), 'basic_text');
    assert.strictEqual(safeStorage.isEncryptionAvailable(), false);
    throwsMessage(() => safeStorage.encryptString('x'), kEncryptUnavailable);
    throwsMessage(() => safeStorage.decryptString(Buffer.from('v10abc')),
      kDecryptUnavailable);
    safeStorage.setUsePlainTextEncryption(true);
    assert.strictEqual(safeStorage.isEncryptionAvailable(), true);
    checkRoundTrips('v10');
    checkBadCiphertexts('v10');
    fs.writeFileSync(saved, safeStorage.encryptString('kept across runs \u2713'));
    const key = fs.statSync(path.join(app.getPath('userData'), 'Safe Storage Key'));
    assert.strictEqual(key.mode & 0o777, 0o600);
    assert.strictEqual(key.size, 32);
    safeStorage.setUsePlainTextEncryption(false);
    assert.strictEqual(safeStorage.isEncryptionAvailable(), false);
  },
  'basic-again'({ saved }) {
    safeStorage.setUsePlainTextEncryption(true);
    assert.strictEqual(safeStorage.decryptString(fs.readFileSync(saved)),
      'kept across runs \u2713');
  },
  // The secret service's key; the plain-text permission is not needed.
  'keystore-first'({ saved }) {
    assert.strictEqual(safeStorage.getSelectedStorageBackend(), 'gnome_libsecret');
    assert.strictEqual(safeStorage.isEncryptionAvailable(), true);
    checkRoundTrips('v11');
    checkBadCiphertexts('v11');
    fs.writeFileSync(saved, safeStorage.encryptString('in the key store'));
    assert.ok(!fs.existsSync(path.join(app.getPath('userData'), 'Safe Storage Key')));
  },
  'keystore-again'({ saved }) {
    assert.strictEqual(safeStorage.decryptString(fs.readFileSync(saved)),
      'in the key store');
  },
  // Another store holds another key.
  'keystore-other'({ saved }) {
    assert.strictEqual(safeStorage.isEncryptionAvailable(), true);
    throwsMessage(() => safeStorage.decryptString(fs.readFileSync(saved)),
      kDecryptFailed);
  },
  // The secret service was chosen but nobody answers: nothing encrypts,
  // the plain-text permission notwithstanding, and no key file appears.
  'keystore-absent'() {
    safeStorage.setUsePlainTextEncryption(true);
    assert.strictEqual(safeStorage.getSelectedStorageBackend(), 'gnome_libsecret');
    assert.strictEqual(safeStorage.isEncryptionAvailable(), false);
    throwsMessage(() => safeStorage.encryptString('x'), kEncryptUnavailable);
    assert.ok(!fs.existsSync(path.join(app.getPath('userData'), 'Safe Storage Key')));
  },
};

if (process.env.SAFE_STORAGE_SCENARIO) {
  const { name, ...options } = JSON.parse(process.env.SAFE_STORAGE_SCENARIO);
  app.whenReady().then(() => scenarios[name](options)).then(() => app.exit(0), failNow);
  return;
}

// Before ready, in this process.
assert.strictEqual(safeStorage.isEncryptionAvailable(), false);
assert.strictEqual(safeStorage.getSelectedStorageBackend(), 'unknown');
throwsMessage(() => safeStorage.encryptString('x'), kNotReady);
throwsMessage(() => safeStorage.decryptString(Buffer.from('v10abc')), kNotReady);
safeStorage.setUsePlainTextEncryption(true);
assert.strictEqual(safeStorage.isEncryptionAvailable(), false);
assert.deepStrictEqual(Object.keys(safeStorage).sort(), ['decryptString',
  'encryptString', 'getSelectedStorageBackend', 'isEncryptionAvailable',
  'setUsePlainTextEncryption']);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'safe-storage-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
const fake = path.join(__dirname, '..', 'support', 'fake-secret-service.py');

// Runs a scenario in a child with its own user-data directory `profile`;
// `bus` (fake-secret-service.py options) puts it beside a fake service.
function run(name, { profile, store, switches, bus }) {
  const scenario = JSON.stringify({ name, saved: path.join(work, `${profile}.bin`) });
  const command = [process.execPath, `--user-data-dir=${path.join(work, profile)}`,
    ...switches, __dirname];
  const [file, ...args] = bus ? [fake, ...bus, '--', ...command] : command;
  const result = childProcess.spawnSync(file, args, {
    env: { ...process.env, SAFE_STORAGE_SCENARIO: scenario },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  assert.strictEqual(result.status, 0, `scenario ${name}`);
}

function calls(log) {
  return fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map(JSON.parse);
}

app.whenReady().then(() => {
  const basic = { profile: 'basic', switches: ['--password-store=basic'] };
  run('basic-first', basic);
  run('basic-again', basic);

  const log = path.join(work, 'secrets.log');
  const store = path.join(work, 'secrets.json');
  const keystore = { profile: 'keystore', switches: ['--password-store=gnome-libsecret'],
    bus: ['--log', log, '--store', store] };
  run('keystore-first', keystore);
  const created = calls(log).filter((c) => c.method === 'CreateItem');
  assert.strictEqual(created.length, 1);
  assert.strictEqual(created[0].attributes.application, 'safe-storage');
  assert.strictEqual(created[0].label, 'safe-storage Safe Storage');
  assert.strictEqual(Buffer.from(Buffer.from(created[0].secret, 'base64').toString(),
    'base64').length, 32);
  fs.rmSync(log);
  run('keystore-again', keystore);
  assert.ok(!calls(log).some((c) => c.method === 'CreateItem'));
  assert.ok(calls(log).some((c) => c.method === 'GetSecrets'));

  run('keystore-other', { ...keystore,
    bus: ['--log', log, '--store', path.join(work, 'other.json')] });
  run('keystore-absent', { profile: 'absent', switches: keystore.switches,
    bus: ['--log', log, '--store', store, '--absent'] });
  app.exit(0);
}).catch(failNow);
