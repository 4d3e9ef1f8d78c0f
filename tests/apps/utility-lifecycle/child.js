'use strict';

// The utility process's side of the lifecycle tests; the first argument
// picks what it does. Every mode that does not end by itself waits for
// "exit" from the parent.
const { parentPort } = process;
const mode = process.argv[2];

parentPort.on('message', ({ data }) => {
  if (data === 'exit') process.exit(0);
});

switch (mode) {
  case undefined:
    // Started with options in place of arguments.
    process.stdout.write('to stdout\n');
    process.stderr.write('to stderr\n');
    break;
  case 'describe':
    parentPort.postMessage({
      env: { ...process.env },
      cwd: process.cwd(),
      execArgv: process.execArgv,
    });
    break;
  case 'abort':
    process.abort();
    break;
  case 'segv':
    process.kill(process.pid, 'SIGSEGV');
    break;
  case 'throw':
    throw new Error('thrown while loading');
  default:
    break;
}
