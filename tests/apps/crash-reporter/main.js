'use strict';

// crashReporter in the main process: start()'s checks, the one-start rule,
// the upload switch, and the limits of extra parameters.
const assert = require('node:assert');
const { app, crashReporter } = require('kestrune');
const { check } = require('../support/check');

const kNoUrl = { message: 'submitURL must be specified when uploadToServer is true' };

const warnings = [];
process.on('warning', (warning) => warnings.push(warning));
// The framework's deprecation log prints through console.warn.
const printed = [];
const consoleWarn = console.warn;
console.warn = (...args) => {
  printed.push(args.join(' '));
  consoleWarn(...args);
};
const kUncompressed = '(kestrune) Sending uncompressed crash reports is deprecated and will ' +
  'be removed in a future version of Kestrune. Set { compress: true } to opt-in to the new ' +
  'behavior. Crash reports will be uploaded gzipped, which most crash reporting servers support.';

// Top-level code runs under check() so that a failure ends the test at
// once.
check(() => {
  // Refused before anything starts; each must leave crash reporting off so
  // that the valid start below still takes effect.
  const refused = [
    ['no options', undefined, kNoUrl],
    ['null options', null, kNoUrl],
    ['empty submitURL', { submitURL: '' }, kNoUrl],
    ['upload on by default', { extra: { a: 'b' } }, kNoUrl],
    ['non-string extra', { uploadToServer: false, extra: { n: 1 } }, TypeError],
    ['non-string globalExtra', { uploadToServer: false, globalExtra: { n: {} } }, TypeError],
    ['inherited non-string extra',
      { uploadToServer: false, extra: Object.create({ inherited: 7 }) }, TypeError],
  ];
  for (const [name, options, expected] of refused) {
    assert.throws(() => crashReporter.start(options), expected, name);
  }
  // With --throw-deprecation behaviour the deprecation is an Error, thrown
  // before anything starts.
  process.throwDeprecation = true;
  assert.throws(
    () => crashReporter.start({ submitURL: 'http://127.0.0.1:9/', compress: false }),
    { message: kUncompressed.slice('(kestrune) '.length) });
  process.throwDeprecation = false;
  assert.deepStrictEqual(printed, []);
  assert.deepStrictEqual(crashReporter.getParameters(), {});
  assert.strictEqual(crashReporter.getUploadToServer(), false);

  // A fresh user-data directory has no reports.
  assert.deepStrictEqual(crashReporter.getUploadedReports(), []);
  assert.strictEqual(crashReporter.getLastCrashReport(), null);

  const globalExtra = { custom: 'x' };
  const extra = Object.create({ fromPrototype: 'inherited' });
  extra.own = 'value';
  crashReporter.start({
    uploadToServer: false,
    companyName: 'Acme',
    globalExtra,
    extra,
  });
  // The caller's object is left alone.
  assert.deepStrictEqual(globalExtra, { custom: 'x' });
  assert.strictEqual(crashReporter.getUploadToServer(), false);
  // Inherited enumerable properties count as extra too.
  assert.deepStrictEqual(crashReporter.getParameters(),
    { own: 'value', fromPrototype: 'inherited' });

  // A second start changes nothing, not even the upload switch, but still
  // warns about uncompressed uploads.
  crashReporter.start({ submitURL: 'http://127.0.0.1:9/', compress: false, extra: { later: 'x' } });
  assert.strictEqual(crashReporter.getUploadToServer(), false);
  assert.strictEqual(crashReporter.getParameters().later, undefined);

  // Printed every time, not once.
  crashReporter.start({ submitURL: 'http://127.0.0.1:9/', compress: false });
  assert.deepStrictEqual(printed, [kUncompressed, kUncompressed]);

  // Any value counts by its truthiness; a missing one is an error and
  // changes nothing.
  const insufficient = { name: 'TypeError', message: 'Insufficient number of arguments.' };
  for (const [value, expected] of [[1, true], [undefined, false], ['x', true], [null, false],
    [{}, true], [0, false]]) {
    crashReporter.setUploadToServer(true);
    crashReporter.setUploadToServer(value);
    assert.strictEqual(crashReporter.getUploadToServer(), expected, String(value));
  }
  crashReporter.setUploadToServer(true);
  assert.throws(() => crashReporter.setUploadToServer(), insufficient);
  assert.strictEqual(crashReporter.getUploadToServer(), true);
  crashReporter.setUploadToServer(false);

  // Key names: 39 bytes is the longest accepted.
  const key39 = 'k'.repeat(39);
  const key40 = 'k'.repeat(40);
  crashReporter.addExtraParameter(key39, 'kept');
  crashReporter.addExtraParameter(key40, 'dropped');
  // Values are cut to 20,320 bytes.
  crashReporter.addExtraParameter('big', 'v'.repeat(30000));
  let parameters = crashReporter.getParameters();
  assert.strictEqual(parameters[key39], 'kept');
  assert.ok(!(key40 in parameters));
  assert.strictEqual(parameters.big.length, 20320);
  assert.strictEqual(parameters.big, 'v'.repeat(20320));

  crashReporter.removeExtraParameter(key39);
  crashReporter.removeExtraParameter('never-set');
  parameters = crashReporter.getParameters();
  assert.ok(!(key39 in parameters));
  // A removed key can be set again.
  crashReporter.addExtraParameter(key39, 'again');
  assert.strictEqual(crashReporter.getParameters()[key39], 'again');
  assert.throws(() => crashReporter.addExtraParameter('only-key'), insufficient);
  assert.throws(() => crashReporter.removeExtraParameter(), insufficient);
  assert.throws(() => crashReporter.addExtraParameter('key', 5), {
    name: 'TypeError',
    message: 'Error processing argument at index 1, conversion failure from number',
  });

  app.whenReady().then(check(() => {
    // Warnings are emitted on a later tick.
    const texts = warnings.map((w) => `${w.name}: ${w.message}`);
    assert.deepStrictEqual(texts,
      [`kestrune: The crash key name, "${key40}", is longer than 40 bytes, ignoring it.`]);
    app.quit();
  }));
})();
