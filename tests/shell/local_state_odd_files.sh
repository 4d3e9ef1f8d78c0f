# Something other than a regular file where Local State belongs: the
# browser starts and ends normally, and leaves what it found as it was
# instead of waiting for a writer for good, reading without end, or
# replacing it.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
fail() { echo "local_state_odd_files: $*" >&2; exit 1; }

cat >"$tmp/quit.js" <<'JS'
const { app } = require('kestrune');
app.on('ready', () => app.quit());
JS

# name | how to make it | how to check it is still there
while IFS='|' read -r name make check; do
  data="$tmp/$name"
  mkdir -p "$data"
  file="$data/Local State"
  eval "$make"
  set +e
  # A hang guard only: the run takes well under a second.
  timeout --kill-after=5 20 "$KESTRUNE_EXE" --user-data-dir="$data" \
    "$tmp/quit.js" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "$name: exit $rc"; }
  eval "$check" || fail "$name: Local State was replaced: $(ls -l "$data")"
  [ "$(ls -A "$data")" = "Local State" ] ||
    fail "$name: stray files next to Local State: $(ls -A "$data")"
done <<'TABLE'
fifo|mkfifo "$file"|[ -p "$file" ]
link to /dev/zero|ln -s /dev/zero "$file"|[ "$(readlink "$file")" = /dev/zero ]
directory|mkdir "$file"|[ -d "$file" ] && [ ! -L "$file" ]
TABLE

echo "local_state_odd_files: ok"
