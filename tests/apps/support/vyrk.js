'use strict';

// Shared by the archive tests: a scratch directory removed at exit, and the
// packer run as Node by this executable.
const childProcess = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const packer = path.join(__dirname, '..', '..', '..', 'tools', 'vyrk-pack');

function scratchDirectory(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  // Archives count as directories to fs, so the clean-up sees them as files.
  process.on('exit', () => {
    process.noVyrk = true;
    fs.rmSync(dir, { recursive: true, force: true });
  });
  return dir;
}

// Packs `src` into `out`; what the packer prints goes to this test's output.
function pack(src, out, ...args) {
  childProcess.execFileSync(process.execPath, [packer, src, out, ...args], {
    env: { ...process.env, KESTRUNE_RUN_AS_NODE: '1' },
    stdio: 'inherit',
  });
}

module.exports = { scratchDirectory, pack };
