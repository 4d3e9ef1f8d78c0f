# The read log of archives: reads of packed entries are appended, one line
# of "<entry>: <offset>" each, to "<archive name>-access-log.txt" in a
# private directory under the temporary directory, while
# KESTRUNE_LOG_VYRK_READS is set and not empty; the variable is looked up on
# every read, so setting or clearing it in process.env takes effect at once.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "vyrk_read_log: $*" >&2; exit 1; }

mkdir -p "$tmp/src/dir" "$tmp/tmpdir"
printf 'first entry' >"$tmp/src/dir/a.txt"
printf 'second entry' >"$tmp/src/dir/b.txt"
archive="$tmp/logged.vyrk"
"$root/tools/vyrk-pack" "$tmp/src" "$archive"

cat >"$tmp/main.js" <<'JS'
const fs = require('fs');
const base = process.argv[2] + '/dir';
const read = (name) => fs.readFileSync(`${base}/${name}`, 'utf8');
read('a.txt');  // not logged: the variable starts empty
process.env.KESTRUNE_LOG_VYRK_READS = '1';
read('a.txt');
read('b.txt');
delete process.env.KESTRUNE_LOG_VYRK_READS;
read('b.txt');  // not logged
process.env.KESTRUNE_LOG_VYRK_READS = '1';
fs.readFile(`${base}/a.txt`, 'utf8', (error) => {
  if (error) throw error;
  console.log('done');
});
JS

set +e
TMPDIR="$tmp/tmpdir" KESTRUNE_LOG_VYRK_READS= KESTRUNE_RUN_AS_NODE=1 \
  timeout --kill-after=5 30 "$KESTRUNE_EXE" "$tmp/main.js" "$archive" \
  >"$tmp/out" 2>"$tmp/err"
rc=$?
set -e
[ "$rc" -eq 0 ] || { cat "$tmp/out" "$tmp/err" >&2; fail "reader exited $rc"; }
[ "$(cat "$tmp/out")" = "done" ] || fail "reader printed: $(cat "$tmp/out") $(cat "$tmp/err")"

log="$tmp/tmpdir/kestrune-vyrk-reads-$(id -u)/logged-access-log.txt"
[ -f "$log" ] || fail "no read log at $log: $(ls -R "$tmp/tmpdir")"
names="$(sed -E 's/: [0-9]+$//' "$log" | tr '\n' ' ')"
[ "$names" = "dir/a.txt dir/b.txt dir/a.txt " ] ||
  fail "read log holds:
$(cat "$log")"
# Each line carries the entry's offset: the same entry the same number.
offsets=($(sed -E 's/^.*: ([0-9]+)$/\1/' "$log"))
[ "${#offsets[@]}" -eq 3 ] && [ "${offsets[0]}" = "${offsets[2]}" ] &&
  [ "${offsets[0]}" != "${offsets[1]}" ] || fail "offsets in the read log: ${offsets[*]}"
mode="$(stat -c %a "$log")"
[ "$mode" = "600" ] || fail "read log has mode $mode"

echo "vyrk_read_log: ok"
