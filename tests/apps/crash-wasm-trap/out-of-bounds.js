'use strict';

// A WebAssembly load past the end of its one-page memory. V8 reports it as a
// RuntimeError through its fault handler; a crash handler that does not pass
// the fault on kills the process instead.
const bytes = Buffer.from(
  '0061736d01000000' + // header
  '0105016000017f' + // type: () -> i32
  '03020100' + // one function of that type
  '0503010001' + // memory: one page, at most one
  '07050101660000' + // export "f"
  '0a0b010900' + '41f0a204' + '280200' + '0b', // i32.load at 70000
  'hex');

function loadOutOfBounds() {
  const instance = new WebAssembly.Instance(new WebAssembly.Module(bytes));
  try {
    instance.exports.f();
    return 'no trap';
  } catch (error) {
    return `${error.constructor.name}: ${error.message}`;
  }
}

if (require.main === module) process.send(loadOutOfBounds());

module.exports = { loadOutOfBounds };
