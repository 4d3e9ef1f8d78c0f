'use strict';

// child_process.fork() from the main script starts a plain Node child of the
// same executable, whatever form the options take, and talks to it over IPC.
const assert = require('node:assert');
const childProcess = require('node:child_process');
const path = require('node:path');
const { app } = require('kestrune');
const { check, failNow } = require('../support/check');

const childPath = path.join(__dirname, 'child.js');
// The caller's env object must come through without the run-as-Node flag.
const ownEnv = { FORK_CHILD_MARK: 'own' };
process.env.FORK_CHILD_MARK = 'from-parent';

// Each row is one way of calling fork(); the child must run as Node in all.
const cases = [
  ['no args, no options', () => childProcess.fork(childPath)],
  ['options in place of args', () => childProcess.fork(childPath, { cwd: __dirname })],
  ['null options', () => childProcess.fork(childPath, [], null)],
  ['own env', () => childProcess.fork(childPath, [], { env: ownEnv })],
];

function runCase([name, start]) {
  return new Promise((resolve) => {
    const child = start();
    let replied = false;
    // Checked on arrival: a child that wrongly started as an application
    // still answers, but would never exit.
    child.on('message', check((message) => {
      assert.deepStrictEqual(message, {
        runAsNode: '1',
        inherited: name === 'own env' ? 'own' : 'from-parent',
        type: 'undefined',
        echo: { name, n: [1, 2, 3] },
      }, name);
      replied = true;
    }));
    child.on('error', failNow);
    child.on('exit', check((code, signal) => {
      assert.strictEqual(code, 0, `${name}: exit code (signal ${signal})`);
      assert.ok(replied, `${name}: no reply`);
      resolve();
    }));
    child.send({ name, n: [1, 2, 3] });
  });
}

app.whenReady().then(check(async () => {
  assert.strictEqual(process.env.KESTRUNE_RUN_AS_NODE, undefined);
  for (const row of cases) await runCase(row);
  assert.deepStrictEqual(ownEnv, { FORK_CHILD_MARK: 'own' });
  assert.strictEqual(process.env.KESTRUNE_RUN_AS_NODE, undefined);
  app.quit();
})).catch(failNow);
