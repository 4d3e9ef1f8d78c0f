// A main script ending in .mjs is an ES module whatever "type" says.
import assert from 'node:assert';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
const { app } = require('kestrune');
const { check } = require('./../support/check.js');

check(() => {
  assert.strictEqual(fileURLToPath(import.meta.url), require.resolve('./main.mjs'));
  assert.strictEqual(app.getName(), 'esm-main');
})();

// Top-level await only exists in modules.
check(() => assert.strictEqual(typeof require('kestrune').app, 'object'))();
await null;

await app.whenReady();
app.quit();
