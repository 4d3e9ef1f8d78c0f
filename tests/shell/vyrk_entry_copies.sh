# Functions that work on a real copy of an archive entry (open, copyFile):
# an entry cannot be opened for writing, which would change the copy that
# every later open and copy gets; and the copies are gone once the process
# ends, instead of piling up in the temporary directory.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "vyrk_entry_copies: $*" >&2; exit 1; }

mkdir -p "$tmp/src/sub" "$tmp/scratch"
printf 'hello' >"$tmp/src/sub/a.txt"
archive="$tmp/x.vyrk"
"$root/tools/vyrk-pack" "$tmp/src" "$archive"

cat >"$tmp/main.js" <<'JS'
const fs = require('fs');
const entry = process.argv[2] + '/sub/a.txt';
const out = [];
const code = (fn) => { try { fn(); return 'opened'; } catch (e) { return e.code; } };
// [flags] refused, whichever form of open is used.
for (const flags of ['w', 'a', 'r+', fs.constants.O_WRONLY | fs.constants.O_TRUNC]) {
  out.push(code(() => fs.closeSync(fs.openSync(entry, flags))));
}
// A whole-file read with a writing flag ('w+' truncates on disk) as well.
out.push(code(() => fs.readFileSync(entry, { flag: 'w+' })));
fs.open(entry, 'w', (error) => {
  out.push(error ? error.code : 'opened');
  fs.promises.open(entry, 'a').then(() => 'opened', (e) => e.code).then((c) => {
    out.push(c);
    return fs.promises.readFile(entry, { flag: 'a+' }).then(() => 'opened', (e) => e.code);
  }).then((c) => {
    out.push(c);
    // Reading still works, and every way of reading sees the packed bytes.
    const fd = fs.openSync(entry, 'r');
    const buffer = Buffer.alloc(16);
    const n = fs.readSync(fd, buffer, 0, 16, 0);
    fs.closeSync(fd);
    fs.copyFileSync(entry, process.argv[3] + '/copy.txt');
    out.push(buffer.toString('utf8', 0, n), fs.readFileSync(process.argv[3] + '/copy.txt', 'utf8'),
      fs.readFileSync(entry, 'utf8'));
    console.log(out.join(' '));
  });
});
JS
mkdir -p "$tmp/tmpdir"
set +e
actual="$(TMPDIR="$tmp/tmpdir" KESTRUNE_RUN_AS_NODE=1 timeout 30 "$KESTRUNE_EXE" \
  "$tmp/main.js" "$archive" "$tmp/scratch" 2>"$tmp/err")"
rc=$?
set -e
expected="EACCES EACCES EACCES EACCES EACCES EACCES EACCES EACCES hello hello hello"
[ "$rc" -eq 0 ] && [ "$actual" = "$expected" ] ||
  fail "exit $rc, printed '$actual', expected '$expected'; stderr: $(cat "$tmp/err")"
left="$(ls -A "$tmp/tmpdir")"
[ -z "$left" ] || fail "copies left in the temporary directory: $left"

echo "vyrk_entry_copies: ok"
