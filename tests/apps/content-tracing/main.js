'use strict';

// contentTracing records the process's trace events (the framework's own
// and the JavaScript engine's) into a trace file, and refuses what it
// cannot do with errors rather than with files or promises that lie.
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { app, contentTracing } = require('kestrune');
const { failNow } = require('../support/check');

// Temporary trace files go here, where the test can see all of them.
const tmpdir = path.join(process.env.KESTRUNE_TEST_TMP, 'tmpdir');
fs.mkdirSync(tmpdir);
process.env.TMPDIR = tmpdir;

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// UI tasks and compiled code, so that there are events of both kinds.
async function work() {
  for (let i = 0; i < 10; i++) {
    new Function(`return ${i} + 1`)();
    await delay(2);
  }
}

function readTrace(file) {
  const trace = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.ok(Array.isArray(trace.traceEvents), 'no traceEvents array');
  return trace.traceEvents;
}

async function record(options, file) {
  await contentTracing.startRecording(options);
  await work();
  const written = await contentTracing.stopRecording(file);
  const events = readTrace(written);
  if (!file) fs.rmSync(written);
  return events;
}

const categoriesOf = (events) => new Set(events.map((event) => event.cat));

async function main() {
  await app.whenReady();
  // Categories are known once code has asked about them.
  await work();
  const categories = await contentTracing.getCategories();
  assert.deepStrictEqual(categories, [...categories].sort());
  for (const known of ['toplevel', 'v8', 'disabled-by-default-v8.compile']) {
    assert.ok(categories.includes(known), `${known} in ${categories}`);
  }

  // A recording into a file of ours, with a second start refused while it
  // runs: the first recording goes on.
  const file = path.join(process.env.KESTRUNE_TEST_TMP, 'trace.json');
  assert.strictEqual(await contentTracing.startRecording(
    { categoryFilter: '*,disabled-by-default-v8.compile', traceOptions: 'record-until-full' }),
  undefined);
  await assert.rejects(
    contentTracing.startRecording({ categoryFilter: '-*', traceOptions: '' }),
    { message: 'Failed to start tracing - a trace is already in progress' });
  await work();
  const usage = await contentTracing.getTraceBufferUsage();
  assert.deepStrictEqual(Object.keys(usage), ['percentage', 'value']);
  assert.ok(usage.value > 0 && usage.percentage > 0 && usage.percentage < 1,
    JSON.stringify(usage));
  assert.strictEqual(await contentTracing.stopRecording(file), file);
  const events = readTrace(file);
  const task = events.find((event) => event.cat === 'toplevel' && event.name === 'RunTask');
  assert.ok(task, 'no task of the UI thread recorded');
  assert.strictEqual(task.ph, 'X');
  assert.strictEqual(task.pid, process.pid);
  assert.ok(task.dur >= 0 && typeof task.args.src_func === 'string', JSON.stringify(task));
  assert.ok(events.some((event) => event.cat === 'disabled-by-default-v8.compile'),
    'no compile event of the engine');
  assert.ok(events.length >= usage.value);
  // Everything was taken: the buffer is empty again.
  assert.strictEqual((await contentTracing.getTraceBufferUsage()).value, 0);

  // The two forms of the options. The text form: categories left out stay
  // out. An object without traceOptions is the dictionary form, where
  // categoryFilter means nothing.
  const text = await record({ categoryFilter: '-toplevel', traceOptions: '' });
  assert.ok(!categoriesOf(text).has('toplevel'));
  assert.ok(text.length > 0);
  const dictionary = await record({ categoryFilter: '-toplevel' });
  assert.ok(categoriesOf(dictionary).has('toplevel'));
  const included = await record({ included_categories: ['toplevel'] });
  assert.deepStrictEqual([...categoriesOf(included)], ['toplevel']);
  // Nothing outside the default set unless asked for by its full prefix.
  assert.ok(!categoriesOf(dictionary).has('disabled-by-default-v8.compile'));
  const stripped = await record({ categoryFilter: 'toplevel', traceOptions: 'enable-argument-filter' });
  assert.ok(stripped.length > 0 && stripped.every((event) => event.args === '__stripped__'));

  // A small buffer: recording until full keeps the first events, and
  // recording continuously the latest.
  const small = { included_categories: ['toplevel'], trace_buffer_size_in_kb: 1 };
  await contentTracing.startRecording(small);
  await work();
  const full = await contentTracing.getTraceBufferUsage();
  assert.deepStrictEqual(full, { percentage: 1, value: 8 });
  const first = readTrace(await contentTracing.stopRecording(file));
  await contentTracing.startRecording({ ...small, record_mode: 'record-continuously' });
  await work();
  const latest = readTrace(await contentTracing.stopRecording(file));
  assert.strictEqual(first.length, 8);
  assert.strictEqual(latest.length, 8);
  assert.ok(latest[0].ts > first.at(-1).ts, 'the continuous buffer kept old events');

  // No path: a new temporary file, whatever stands in for the path.
  for (const noPath of [[], [null], [''], [42]]) {
    await contentTracing.startRecording({ included_categories: ['toplevel'] });
    await work();
    const written = await contentTracing.stopRecording(...noPath);
    assert.strictEqual(path.dirname(written), tmpdir, `${JSON.stringify(noPath)}: ${written}`);
    assert.ok(readTrace(written).length > 0);
    fs.rmSync(written);
  }

  // Stopping while idle: an error, and no temporary file left behind.
  for (const noRecording of [[], [file]]) {
    await assert.rejects(contentTracing.stopRecording(...noRecording),
      { message: 'Failed to stop tracing - no trace in progress' });
  }
  await delay(200);
  assert.deepStrictEqual(fs.readdirSync(tmpdir), []);

  // A file that cannot be written is an error, not a path.
  const unwritable = path.join(process.env.KESTRUNE_TEST_TMP, 'missing', 'trace.json');
  await contentTracing.startRecording({ included_categories: ['toplevel'] });
  await assert.rejects(contentTracing.stopRecording(unwritable),
    { message: `Failed to write trace data to ${unwritable}` });
  // And the controller is ready for the next recording.
  assert.ok((await record({ included_categories: ['toplevel'] }, file)).length > 0);

  assert.throws(() => contentTracing.startRecording(),
    { name: 'TypeError', message: 'Insufficient number of arguments.' });
  for (const bad of [42, 'toplevel', null]) {
    assert.throws(() => contentTracing.startRecording(bad), TypeError, String(bad));
  }
  app.exit(0);
}

main().catch(failNow);
