// An ES-module main script imports the API as it would a package: named
// exports, the default export and every alias name give the one object
// that require('kestrune') gives.
import assert from 'node:assert';
import { createRequire } from 'node:module';
import kestrune, { app, utilityProcess, MessageChannelMain } from 'kestrune';
import * as main from 'kestrune/main';
import common from 'kestrune/common';

const require = createRequire(import.meta.url);
const { check } = require('../support/check.js');
const api = require('kestrune');

check(() => {
  assert.strictEqual(kestrune, api);
  assert.strictEqual(common, api);
  assert.strictEqual(app, api.app);
  assert.strictEqual(utilityProcess, api.utilityProcess);
  assert.strictEqual(MessageChannelMain, api.MessageChannelMain);
  assert.strictEqual(main.app, api.app);
  assert.strictEqual(main.default, api);
  assert.deepStrictEqual(Object.keys(main).filter((k) => k !== 'default').sort(),
    Object.keys(api).sort());
  assert.strictEqual(app.getName(), 'esm-import');
  // import.meta.resolve answers for it too, instead of failing.
  assert.strictEqual(typeof import.meta.resolve('kestrune'), 'string');
})();

// Dynamic imports resolve the same way; an unknown package still fails as
// it does in Node.
const again = await import('kestrune');
check(() => assert.strictEqual(again.app, api.app))();
await assert.rejects(import('kestrune-does-not-exist'),
  { code: 'ERR_MODULE_NOT_FOUND' });

await app.whenReady();
app.quit();
