# An application packed as resources/app.vyrk runs as the same tree in
# resources/app would: modules and JSON load from the archive, fs reads
# inside it, and missing entries report the archive's error texts. Then the
# wrapper's edge cases as plain Node: damaged archives and KESTRUNE_NO_VYRK.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "vyrk_app: $*" >&2; exit 1; }

. "$root/tests/shell/support/vyrk-app.sh"
vyrk_app_layout

src="$tmp/src"
mkdir -p "$src/lib" "$src/sub"
printf '{"name": "vyrk-app", "version": "1.2.3", "main": "main.js"}\n' >"$src/package.json"
printf 'module.exports = { answer: require("./helper").value * 2 };\n' >"$src/lib/x.js"
printf 'exports.value = 21;\n' >"$src/lib/helper.js"
printf '{"colour": "teal"}' >"$src/data.json"
printf 'inner text' >"$src/sub/note.txt"
: >"$src/sub/empty.txt"
cat >"$src/main.js" <<'EOF'
const { app } = require('kestrune');
const fs = require('fs');
const path = require('path');
const out = [];
const x = require('./lib/x.js');
out.push('x ' + x.answer + ' same ' + (require('./lib/x') === x));
out.push('data ' + require('./data.json').colour);
out.push('dirname ' + path.basename(__dirname));
out.push('readdir ' + fs.readdirSync(__dirname).join(','));
out.push('readdir-sub ' + fs.readdirSync(path.join(__dirname, 'sub')).join(','));
const st = fs.statSync(path.join(__dirname, 'sub', 'note.txt'));
out.push('stat ' + st.isFile() + ' ' + st.size);
out.push('stat-root ' + fs.statSync(__dirname).isDirectory());
out.push('realpath ' + (fs.realpathSync(path.join(__dirname, 'lib', 'x.js')) ===
  path.join(__dirname, 'lib', 'x.js')));
out.push('read ' + fs.readFileSync(path.join(__dirname, 'sub', 'note.txt'), 'utf8'));
out.push('empty ' + fs.readFileSync(path.join(__dirname, 'sub', 'empty.txt')).length);
out.push('exists ' + fs.existsSync(path.join(__dirname, 'data.json')) + ' ' +
  fs.existsSync(path.join(__dirname, 'missing.txt')));
try {
  fs.readFileSync(path.join(__dirname, 'missing.txt'));
  out.push('missing read succeeded');
} catch (error) {
  out.push('missing ' + error.code + ' ' + error.message);
}
try {
  require('./lib/nothing');
  out.push('missing require succeeded');
} catch (error) {
  out.push('require-missing ' + error.code);
}
console.log(out.join('\n'));
app.exit(0);
EOF

"$root/tools/vyrk-pack" "$src" "$archive"

run_vyrk_app
expected="x 42 same true
data teal
dirname app.vyrk
readdir data.json,lib,main.js,package.json,sub
readdir-sub empty.txt,note.txt
stat true 10
stat-root true
realpath true
read inner text
empty 0
exists true false
missing ENOENT ENOENT, missing.txt not found in $archive
require-missing MODULE_NOT_FOUND"
[ "$actual" = "$expected" ] ||
  fail "packed application printed:
$actual
expected:
$expected
stderr: $(cat "$tmp/err")"

# Plain Node with the same executable.
node_run() {
  set +e
  KESTRUNE_RUN_AS_NODE=1 timeout --kill-after=5 30 "$exe" -e "$1" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "node script exited $rc: $1"; }
}

# A damaged archive: existsSync and exists both report false (an error
# object handed to the callback would read as "exists"), the promise form
# rejects, and reads fail with the invalid-package text.
printf 'not an archive' >"$tmp/damaged.vyrk"
node_run "
const fs = require('fs');
const p = '$tmp/damaged.vyrk/a.txt';
console.log('existsSync ' + fs.existsSync(p));
try { fs.readFileSync(p); } catch (e) { console.log('read ' + e.message); }
fs.exists(p, (r) => {
  console.log('exists ' + r);
  require('util').promisify(fs.exists)(p).then(
    (v) => console.log('promise resolved ' + v), (e) => console.log('promise ' + e.message));
});"
expected="existsSync false
read Invalid package $tmp/damaged.vyrk
exists false
promise Invalid package $tmp/damaged.vyrk"
[ "$(cat "$tmp/out")" = "$expected" ] || fail "damaged archive: $(cat "$tmp/out")"

# Opting out outside the browser: the archive is a plain file again.
set +e
KESTRUNE_NO_VYRK=1 KESTRUNE_RUN_AS_NODE=1 timeout --kill-after=5 30 "$exe" -e "
try { require('fs').readFileSync('$archive/data.json'); console.log('read'); }
catch (e) { console.log(e.code); }" >"$tmp/out" 2>"$tmp/err"
set -e
[ "$(cat "$tmp/out")" = ENOTDIR ] || fail "KESTRUNE_NO_VYRK: $(cat "$tmp/out") $(cat "$tmp/err")"

echo "vyrk_app: ok"
