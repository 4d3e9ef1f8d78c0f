'use strict';

// The browser's process extensions as an application sees them: memory
// figures only once the app is ready, heap snapshots that fail cleanly and
// produce a readable file, system memory and CPU usage.
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { app } = require('kestrune');
const { check, failNow } = require('../support/check');

function assertMemoryInfo(info) {
  assert.deepStrictEqual(Object.keys(info).sort(), ['private', 'residentSet', 'shared']);
  for (const [key, value] of Object.entries(info)) {
    assert.ok(Number.isFinite(value) && value >= 0, `${key}: ${value}`);
  }
  // A running process with a JS heap has resident pages.
  assert.ok(info.residentSet > 0, `residentSet ${info.residentSet}`);
}

// Before ready: a rejection, not a throw and not a resolved empty object.
const early = check(() => process.getProcessMemoryInfo())();
assert.ok(early instanceof Promise);
const earlyOutcome = early.then(
  (info) => failNow(new Error(`resolved before ready: ${JSON.stringify(info)}`)),
  (error) => error);

app.whenReady().then(check(async () => {
  const error = await earlyOutcome;
  assert.ok(error instanceof Error);
  assert.strictEqual(error.message, 'Memory Info is available only after app ready');

  assertMemoryInfo(await process.getProcessMemoryInfo());

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'k-'));
  // Paths that cannot take a snapshot give false, and leave nothing behind.
  // A NUL would otherwise write "x" instead.
  for (const bad of ['/nonexistent/x.heapsnapshot', dir, path.join(dir, 'sub') + path.sep,
    path.join(dir, 'x\0.heapsnapshot')]) {
    assert.strictEqual(process.takeHeapSnapshot(bad), false, bad);
  }
  assert.deepStrictEqual(fs.readdirSync(dir), []);

  const file = path.join(dir, 'x.heapsnapshot');
  assert.strictEqual(process.takeHeapSnapshot(file), true);
  const snapshot = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.strictEqual(typeof snapshot.snapshot, 'object');
  assert.ok(snapshot.snapshot.node_count > 0);
  assert.ok(Array.isArray(snapshot.nodes) && snapshot.nodes.length > 0);
  // Only the snapshot itself is left in the directory, no temporary files.
  assert.deepStrictEqual(fs.readdirSync(dir), ['x.heapsnapshot']);
  fs.rmSync(dir, { recursive: true });

  const system = process.getSystemMemoryInfo();
  assert.deepStrictEqual(Object.keys(system).sort(), ['free', 'swapFree', 'swapTotal', 'total']);
  assert.ok(system.total > 0);
  assert.ok(system.free >= 0 && system.free <= system.total);
  assert.ok(system.swapFree >= 0 && system.swapFree <= system.swapTotal);

  const cpu = process.getCPUUsage();
  assert.deepStrictEqual(Object.keys(cpu).sort(), ['idleWakeupsPerSecond', 'percentCPUUsage']);
  assert.ok(Number.isFinite(cpu.percentCPUUsage) && cpu.percentCPUUsage >= 0);
  assert.ok(Number.isInteger(cpu.idleWakeupsPerSecond) && cpu.idleWakeupsPerSecond >= 0);

  app.quit();
})).catch(failNow);
