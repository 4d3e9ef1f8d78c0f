# Children started from inside a packed application: execFile of a packed
# executable script runs its copied-out temporary file (the executable bit
# survives packing), and fork of a packed module runs it as plain Node with
# the module loaded from the archive.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "vyrk_children: $*" >&2; exit 1; }

. "$root/tests/shell/support/vyrk-app.sh"
vyrk_app_layout

src="$tmp/src"
mkdir -p "$src/bin" "$src/lib"
printf '{"name": "vyrk-children", "main": "main.js"}\n' >"$src/package.json"
cat >"$src/bin/tool.sh" <<'SH'
#!/bin/sh
echo "tool $1 $0"
SH
chmod 755 "$src/bin/tool.sh"
printf 'module.exports = "helper from " + require("path").basename(__dirname);\n' \
  >"$src/lib/helper.js"
cat >"$src/lib/child.js" <<'JS'
process.on('message', (message) => {
  process.send({
    got: message,
    runAsNode: process.env.KESTRUNE_RUN_AS_NODE,
    helper: require('./helper'),
    inArchive: __filename.includes('app.vyrk'),
  }, () => process.disconnect());
});
JS
cat >"$src/main.js" <<'JS'
const { app } = require('kestrune');
const childProcess = require('child_process');
const path = require('path');
const fail = (error) => { console.error(error && error.stack || error); app.exit(1); };
process.on('uncaughtException', fail);

const tool = path.join(__dirname, 'bin', 'tool.sh');
const execFileDone = new Promise((resolve) => {
  childProcess.execFile(tool, ['arg'], (error, stdout) => {
    console.log('execFile ' + (error ? 'error ' + error.message : stdout.trim()));
    resolve();
  });
});
const syncOut = childProcess.execFileSync(tool, ['sync'], { encoding: 'utf8' });
console.log('execFileSync ' + syncOut.trim());

const forkDone = execFileDone.then(() => new Promise((resolve) => {
  const child = childProcess.fork(path.join(__dirname, 'lib', 'child.js'));
  let reply = null;
  child.on('message', (message) => { reply = message; });
  child.on('error', fail);
  child.on('exit', (code) => {
    console.log('fork ' + code + ' ' + JSON.stringify(reply));
    resolve();
  });
  child.send('hello');
}));
app.whenReady().then(() => forkDone).then(() => app.exit(0), fail);
JS

"$root/tools/vyrk-pack" "$src" "$archive"

run_vyrk_app
# The scripts report $0: the copied-out file, never a path inside the archive.
case "$actual" in
  *app.vyrk/bin/tool.sh*) fail "script ran from the archive path: $actual" ;;
esac
expected="execFileSync tool sync
execFile tool arg
fork 0 {\"got\":\"hello\",\"runAsNode\":\"1\",\"helper\":\"helper from lib\",\"inArchive\":true}"
actual_no_names="$(printf '%s\n' "$actual" | sed -E 's/^(execFile(Sync)? tool [a-z]+) .*/\1/')"
[ "$actual_no_names" = "$expected" ] ||
  fail "packed application printed:
$actual
expected:
$expected
stderr: $(cat "$tmp/err")"

echo "vyrk_children: ok"
