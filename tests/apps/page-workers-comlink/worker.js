importScripts('../../fixtures/web/node_modules/comlink/dist/umd/comlink.js');
let count = 0;
Comlink.expose({
  name: 'calculator',
  add: (a, b) => a + b,
  increment() { return ++count; },
  sum: (buffer) => new Uint8Array(buffer).reduce((a, b) => a + b, 0),
  async callBack(fn) { return 'page said ' + (await fn(20)); },
  fail() { throw new RangeError('out of range'); },
});
