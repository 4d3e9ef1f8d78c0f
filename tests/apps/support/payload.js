'use strict';

// Large payloads for the tests of what one message between processes may
// carry: bytes in a pattern that shows a cut, a shift or a mix-up, the
// check of that pattern, and the sender's error for a message too large.
const assert = require('node:assert');

const MB = 1 << 20;

// The most one message carries: its serialized value and channel name.
const kLimitBytes = 255 * MB;

// The sizes every way is tried with: one that must arrive intact, and one
// over the limit that must fail at the sender.
const sizes = [
  { name: '1 MB', bytes: MB, fits: true },
  { name: '300 MB', bytes: 300 * MB, fits: false },
];
// Just under the limit, it must arrive intact too; tried one way per
// direction, as each such message takes some hundred megabytes in both
// processes.
const nearLimit = { name: '200 MB', bytes: 200 * MB, fits: true };
const allSizes = [...sizes, nearLimit];

const sizeNamed = (name) => allSizes.find((s) => s.name === name);
const sizeOf = (data) => allSizes.find((s) => data instanceof Uint8Array && data.length === s.bytes);

const blockValue = (block) => (block * 7 + 1) & 255;

function makePayload(bytes) {
  const array = new Uint8Array(bytes);
  for (let start = 0, block = 0; start < bytes; start += MB, block++) {
    array.fill(blockValue(block), start, start + MB);
  }
  array[bytes - 1] = 0xa5;
  return array;
}

// Whether `array` is makePayload(bytes), judged from both ends of every
// block (so a shift shows too).
function isPayload(array, bytes) {
  if (!(array instanceof Uint8Array) || array.length !== bytes) return false;
  for (let start = 0, block = 0; start < bytes; start += MB, block++) {
    const end = Math.min(start + MB, bytes - 1) - 1;
    if (array[start] !== blockValue(block) || array[end] !== blockValue(block)) return false;
  }
  return array[bytes - 1] === 0xa5;
}

// [size name, intact] of a payload that arrived.
function describePayload(data) {
  const size = sizeOf(data);
  return [size ? size.name : `${data && data.length} bytes`,
    Boolean(size) && isPayload(data, size.bytes)];
}

// Whether `message` is the sender's error for a payload of `bytes` bytes
// (the message it was in counts a little more: channel and framing of the
// value).
function isTooLargeError(message, bytes) {
  const match = /^Message is too large to send \((\d+) bytes; the limit is (\d+) bytes\)$/
    .exec(message);
  return match !== null && Number(match[2]) === kLimitBytes &&
    Number(match[1]) >= bytes && Number(match[1]) < bytes + 256;
}

// Fails unless `outcome` ({ thrown: "name: message" }) is the sender's
// error for a payload of `bytes`, after `prefix`.
function assertTooLarge(outcome, bytes, prefix = 'Error: ') {
  assert.ok(outcome && typeof outcome.thrown === 'string', JSON.stringify(outcome));
  assert.ok(outcome.thrown.startsWith(prefix), outcome.thrown);
  assert.ok(isTooLargeError(outcome.thrown.slice(prefix.length), bytes), outcome.thrown);
}

// Collects the payloads dropped so far, so that the tests' processes do not
// hold several hundred megabytes of garbage at once.
function collectGarbage() {
  require('node:v8').setFlagsFromString('--expose-gc');
  require('node:vm').runInNewContext('gc')();
}

module.exports = {
  sizes, nearLimit, allSizes, sizeNamed, makePayload, isPayload, describePayload,
  isTooLargeError, assertTooLarge, collectGarbage,
};
