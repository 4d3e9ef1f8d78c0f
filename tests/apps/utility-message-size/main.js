'use strict';

// What one message between the main process and a utility process may
// carry, both ways: payloads that fit (one just under the limit) arrive
// intact, one over the limit fails at its sender with an error that names
// the limit and never arrives; both processes go on afterwards. One
// payload is on its way at a time, so that the processes stay small.
const assert = require('node:assert');
const path = require('node:path');
const { app, utilityProcess } = require('kestrune');
const { failNow } = require('../support/check');
const { withTimeout } = require('../support/gui');
const {
  allSizes, makePayload, describePayload, assertTooLarge, collectGarbage,
} = require('../support/payload');

async function main() {
  const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  await withTimeout(new Promise((resolve) => child.once('spawn', resolve)), 'spawn');
  // Everything the child posts, in order.
  const answers = [];
  const waiting = [];
  child.on('message', (data) => {
    if (waiting.length) waiting.shift()(data);
    else answers.push(data);
  });
  const next = (what) => withTimeout(new Promise((resolve) => {
    if (answers.length) resolve(answers.shift());
    else waiting.push(resolve);
  }), what);

  for (const { name, bytes, fits } of allSizes) {
    // Main process to child: only what fits is sent, and it arrives whole.
    collectGarbage();
    let outcome = 'sent';
    try {
      child.postMessage(makePayload(bytes));
    } catch (error) {
      outcome = { thrown: `${error.name}: ${error.message}` };
    }
    if (fits) {
      assert.strictEqual(outcome, 'sent');
      assert.deepStrictEqual(await next(`${name} in the child`), { arrived: [name, true] });
    } else {
      assertTooLarge(outcome, bytes);
    }

    // Child to main process, the same; its report comes after what it sent.
    child.postMessage({ sendBack: name });
    if (fits) {
      assert.deepStrictEqual(describePayload(await next(`${name} from the child`)), [name, true]);
      collectGarbage();
      assert.deepStrictEqual(await next('the child\'s report'), { outcome: 'sent' });
    } else {
      assertTooLarge((await next('the child\'s report')).outcome, bytes);
    }
  }
  // Nothing else came.
  child.postMessage('exit');
  assert.strictEqual(await withTimeout(exited, 'the child\'s exit'), 0);
  assert.deepStrictEqual(answers, []);
}

app.whenReady().then(main).then(() => app.quit(), failNow);
