'use strict';

// Ends as the browser asks: a normal exit, an exit code, or an abort.
process.parentPort.on('message', ({ data }) => {
  if (data === 'exit-0') process.exit(0);
  if (data === 'exit-3') process.exit(3);
  if (data === 'abort') process.abort();
});
