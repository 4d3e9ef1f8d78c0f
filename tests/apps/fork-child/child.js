'use strict';

// Runs as plain Node under the same executable: it reports what it sees and
// answers the parent's message over the IPC channel, then exits on its own.
process.on('message', (message) => {
  process.send({
    runAsNode: process.env.KESTRUNE_RUN_AS_NODE,
    inherited: process.env.FORK_CHILD_MARK,
    type: typeof process.type,
    echo: message,
  }, () => process.disconnect());
});
