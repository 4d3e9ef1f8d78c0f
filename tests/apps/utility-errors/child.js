'use strict';

process.parentPort.on('message', ({ data }) => {
  if (data === 'exit') process.exit(0);
});
