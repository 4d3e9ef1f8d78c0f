'use strict';

// app.importCertificate() into the user's NSS database (a fresh one under
// the test's home): result codes, the first call's asynchronous answer,
// and what the database holds afterwards as certutil sees it. Authorities
// that come with a bundle are trusted only when asked for.
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const { app } = require('kestrune');
const { check, failNow } = require('../support/check');

// Made by platform/net/cert/test_data/make_pkcs12_bundles.sh; password
// "secret".
const bundles = path.join(__dirname, '..', '..', '..', 'platform', 'net', 'cert',
  'test_data');
const bundleA = path.join(bundles, 'bundle_a.p12');
const bundleB = path.join(bundles, 'bundle_b.p12');
const database = `sql:${path.join(process.env.HOME, '.pki', 'nssdb')}`;

// Nickname to trust attributes, as certutil lists the database.
function listDatabase() {
  const out = execFileSync('certutil', ['-L', '-d', database], { encoding: 'utf8' });
  const entries = {};
  for (const line of out.split('\n').slice(3)) {
    const match = /^(.*?)\s+(\S*,\S*,\S*)\s*$/.exec(line);
    if (match) entries[match[1].replace(/^[^:]*:/, '')] = match[2];
  }
  return entries;
}

// Calls importCertificate; resolves with the result and whether the
// callback came before the call returned.
function importCertificate(options) {
  return new Promise((resolve) => {
    let returned = false;
    app.importCertificate(options, (result) => resolve({ result, sync: !returned }));
    returned = true;
  });
}

async function runTest() {
  await app.whenReady();

  let called = false;
  check(() => {
    for (const options of ['bundle.p12', 42, null, undefined]) {
      assert.throws(() => app.importCertificate(options, () => { called = true; }),
        { name: 'TypeError', message: 'Expected options to be an object' });
    }
  })();

  // The first call opens the database first: its answer comes later.
  const first = await importCertificate({});
  check(() => assert.deepStrictEqual(first, { result: -1, sync: false }))();

  // Later ones answer at once.
  const cases = [
    [{ certificate: bundleA, password: 'wrong' }, -701],
    [{ certificate: bundleA }, -701],
    [{ certificate: path.join(__dirname, 'missing.p12'), password: 'secret' }, -1],
    [{ password: 'secret' }, -1],
  ];
  for (const [options, expected] of cases) {
    const { result, sync } = await importCertificate(options);
    check(() => {
      assert.strictEqual(result, expected, JSON.stringify(options));
      assert.strictEqual(sync, true);
    })();
  }
  const garbage = await importCertificate({
    certificate: path.join(__dirname, 'package.json'), password: 'secret',
  });
  check(() => {
    assert.ok([-702, -708, -709].includes(garbage.result), `${garbage.result}`);
    assert.deepStrictEqual(listDatabase(), {});
  })();

  // A good bundle: the client's certificate for the user, the others kept
  // but not trusted.
  const a = await importCertificate({ certificate: bundleA, password: 'secret' });
  check(() => {
    assert.strictEqual(a.result, 0);
    assert.deepStrictEqual(listDatabase(), {
      'Client A': 'u,u,u',
      'Kestrune Test Intermediate': ',,',
      'Kestrune Test Root': ',,',
      'Kestrune Test Other Leaf': ',,',
    });
  })();

  // Asked for: the authorities become trusted for SSL, and only they.
  const b = await importCertificate({
    certificate: bundleB, password: 'secret', trustAuthorities: true,
  });
  check(() => {
    assert.strictEqual(b.result, 0);
    assert.deepStrictEqual(listDatabase(), {
      'Client A': 'u,u,u',
      'Client B': 'u,u,u',
      'Kestrune Test Intermediate': 'CT,c,c',
      'Kestrune Test Root': 'CT,c,c',
      'Kestrune Test Other Leaf': ',,',
    });
    assert.strictEqual(called, false);
  })();
  app.quit();
}

runTest().catch(failNow);
