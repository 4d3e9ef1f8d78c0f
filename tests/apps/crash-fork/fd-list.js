'use strict';

// A shell command listing the shell's own descriptors, one "<fd> <link>"
// per line, and its parser.
const listFds = 'cd /proc/$$/fd && for f in *; do echo "$f $(readlink "$f")"; done';

function parseFds(output) {
  const fds = new Map();
  for (const line of String(output).split('\n')) {
    const match = /^(\d+) (.*)$/.exec(line);
    if (match) fds.set(Number(match[1]), match[2]);
  }
  return fds;
}

module.exports = { listFds, parseFds };
