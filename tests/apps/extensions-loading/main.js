'use strict';

// Loading unpacked extensions into sessions: the refusals with their
// texts, the record and the events of a load, warnings, removal, and the
// ids derived from the directory.
const assert = require('node:assert');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { session } = require('kestrune');
const { runWhenReady, withTimeout } = require('../support/gui');

const fixture = (name) => path.join(__dirname, name);

// The id of an unpacked extension: the first 16 bytes of the SHA-256 of
// its path, each hexadecimal digit written as a letter from a to p.
function idForPath(dir) {
  const hex = crypto.createHash('sha256').update(dir).digest('hex').slice(0, 32);
  return [...hex].map((digit) => String.fromCharCode(97 + parseInt(digit, 16))).join('');
}

async function refusalsCarryTheirTexts() {
  const missing = path.join(os.tmpdir(), 'kestrune-no-such-extension-dir');
  const cases = [
    { ses: session.defaultSession, dir: 'relative/dir',
      message: "The path to the extension in 'loadExtension' must be absolute" },
    // The absolute-path check comes first, in memory or not.
    { ses: session.fromPartition('in-memory'), dir: 'relative/dir',
      message: "The path to the extension in 'loadExtension' must be absolute" },
    { ses: session.fromPartition('in-memory'), dir: fixture('plain'),
      message: 'Extensions cannot be loaded in a temporary session' },
    { ses: session.defaultSession, dir: missing,
      message: `Extension directory not found: ${missing}` },
    { ses: session.defaultSession, dir: fixture('no-version'),
      message: `Loading extension at ${fixture('no-version')} failed with: ` +
        "Required value 'version' is missing or invalid. It must be between " +
        '1-4 dot-separated integers each between 0 and 65536.' },
    { ses: session.defaultSession, dir: fixture('broken-json'),
      message: `Loading extension at ${fixture('broken-json')} failed with: ` +
        'Manifest is not valid JSON.' },
  ];
  for (const { ses, dir, message } of cases) {
    await assert.rejects(ses.loadExtension(dir), { message }, dir);
  }
  assert.deepStrictEqual(session.fromPartition('in-memory').getAllExtensions(), []);
}

async function aLoadReportsAndListsTheExtension() {
  const ses = session.defaultSession;
  const events = [];
  const onLoaded = (event, extension) => events.push(['loaded', extension.id]);
  const onReady = (event, extension) => events.push(['ready', extension.id]);
  const onUnloaded = (event, extension) => events.push(['unloaded', extension.id]);
  ses.on('extension-loaded', onLoaded);
  ses.on('extension-ready', onReady);
  ses.on('extension-unloaded', onUnloaded);
  try {
    const dir = fixture('plain');
    const extension = await withTimeout(ses.loadExtension(dir), 'load');
    const id = idForPath(dir);
    assert.deepStrictEqual(extension, {
      id,
      name: 'Plain',
      path: dir,
      url: `chrome-extension://${id}/`,
      version: '1.2.3',
      manifest: JSON.parse(fs.readFileSync(path.join(dir, 'manifest.json'), 'utf8')),
    });
    assert.deepStrictEqual(events, [['loaded', id], ['ready', id]]);
    assert.deepStrictEqual(ses.getExtension(id), extension);
    assert.deepStrictEqual(ses.getAllExtensions(), [extension]);
    // Another session sees nothing of it.
    assert.strictEqual(session.fromPartition('persist:other').getExtension(id), null);

    // The load is recorded with its time (microseconds since 1601), and a
    // second load records its own.
    const prefsFile = path.join(ses.getStoragePath(), 'Extension Preferences');
    const installTime = () =>
      BigInt(JSON.parse(fs.readFileSync(prefsFile, 'utf8'))[id].preferences.install_time);
    const kEpochDeltaMicroseconds = 11644473600n * 1000000n;
    const first = installTime();
    const now = BigInt(Date.now()) * 1000n + kEpochDeltaMicroseconds;
    assert.ok(first <= now + 1000n && first > now - 60000000n, String(first));
    await new Promise((resolve) => setTimeout(resolve, 5));
    events.length = 0;
    await withTimeout(ses.loadExtension(dir), 'load again');
    // The loaded extension is replaced: it goes, then comes again.
    assert.deepStrictEqual(events, [['unloaded', id], ['loaded', id], ['ready', id]]);
    assert.ok(installTime() > first);

    ses.removeExtension(id);
    assert.deepStrictEqual(events.at(-1), ['unloaded', id]);
    assert.strictEqual(ses.getExtension(id), null);
    assert.deepStrictEqual(ses.getAllExtensions(), []);
    assert.strictEqual(ses.getExtension('unknown'), null);
  } finally {
    ses.off('extension-loaded', onLoaded);
    ses.off('extension-ready', onReady);
    ses.off('extension-unloaded', onUnloaded);
  }
}

async function warningsAreProcessWarnings() {
  const warnings = [];
  const onWarning = (warning) => warnings.push(warning);
  process.on('warning', onWarning);
  try {
    const dir = fixture('warnings');
    const extension = await withTimeout(session.defaultSession.loadExtension(dir), 'load');
    // The unrecognized key is only logged; the two version warnings are
    // reported, each on its own indented line.
    await new Promise((resolve) => setImmediate(resolve));
    const ours = warnings.filter((w) => w.name === 'ExtensionLoadWarning');
    assert.deepStrictEqual(ours.map((w) => w.message), [
      `Warnings loading extension at ${dir}:\n` +
      "  'action' requires manifest version of at least 3.\n" +
      "  'host_permissions' requires manifest version of at least 3.\n",
    ]);
    session.defaultSession.removeExtension(extension.id);
  } finally {
    process.off('warning', onWarning);
  }
}

async function namesAreLocalizedAndMetadataGoes() {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'kestrune-ext-'));
  fs.cpSync(fixture('localized'), copy, { recursive: true });
  fs.mkdirSync(path.join(copy, '_metadata'));
  fs.writeFileSync(path.join(copy, '_metadata', 'verified_contents.json'), '[]');
  try {
    const extension = await withTimeout(session.defaultSession.loadExtension(copy), 'load');
    assert.strictEqual(extension.name, 'Localized Name');
    assert.strictEqual(extension.manifest.name, 'Localized Name');
    assert.strictEqual(fs.existsSync(path.join(copy, '_metadata')), false);
    session.defaultSession.removeExtension(extension.id);
  } finally {
    fs.rmSync(copy, { recursive: true, force: true });
  }
}

runWhenReady(async () => {
  await refusalsCarryTheirTexts();
  await aLoadReportsAndListsTheExtension();
  await warningsAreProcessWarnings();
  await namesAreLocalizedAndMetadataGoes();
});
