# The parts of fs that Node loads on first use (the promise API, the
# directory functions) serve archive entries whichever way a plain-Node
# process loads them first, and start-up itself does not load them.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "vyrk_lazy_fs: $*" >&2; exit 1; }

mkdir -p "$tmp/src/dir"
printf 'entry text' >"$tmp/src/dir/a.txt"
archive="$tmp/x.vyrk"
"$root/tools/vyrk-pack" "$tmp/src" "$archive"

# First loader of the promise API.
cases=(
  "require('fs/promises')"
  "require('fs').promises"
  "await import('fs/promises')"
  "(await import('node:fs')).promises"
)
for first in "${cases[@]}"; do
  cat >"$tmp/main.js" <<JS
const atStart = ['promises', 'dir'].filter((name) =>
  process.moduleLoadList.includes('NativeModule internal/fs/' + name)).join(',') || 'none';
(async () => {
  const fsp = $first;
  const base = process.argv[2] + '/dir';
  const text = await fsp.readFile(base + '/a.txt', 'utf8');
  const stats = await fsp.stat(base + '/a.txt');
  const names = await fsp.readdir(base);
  const missing = await fsp.readFile(base + '/none').then(() => 'read', (e) => e.code);
  // A real directory first: loading Node's directory functions must not
  // undo the archive's.
  const fs = require('fs');
  fs.opendirSync(__dirname).closeSync();
  const dir = fs.opendirSync(base);
  const first = dir.readSync().name;
  dir.closeSync();
  console.log([atStart, text, stats.size, names.join(','), missing, first].join(' '));
})().catch((error) => { console.error(error); process.exit(1); });
JS
  set +e
  actual="$(KESTRUNE_RUN_AS_NODE=1 timeout 30 "$KESTRUNE_EXE" "$tmp/main.js" "$archive" 2>"$tmp/err")"
  rc=$?
  set -e
  expected="none entry text 10 a.txt ENOENT a.txt"
  [ "$rc" -eq 0 ] && [ "$actual" = "$expected" ] ||
    fail "first loader $first: exit $rc, printed '$actual', expected '$expected'; stderr: $(cat "$tmp/err")"
done

echo "vyrk_lazy_fs: ok"
