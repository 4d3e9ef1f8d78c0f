# Local State in the user-data directory: a run that changes nothing still
# leaves the file behind, private to the user, and a later run keeps it.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$KESTRUNE_TEST_USER_DATA"
file="$data/Local State"
fail() { echo "local_state: $*" >&2; exit 1; }

cat >"$tmp/quit.js" <<'JS'
const { app } = require('kestrune');
app.on('ready', () => app.quit());
JS

run() {
  set +e
  "$KESTRUNE_EXE" --user-data-dir="$data" "$tmp/quit.js" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "$1: exit $rc"; }
}

run "first run"
[ -f "$file" ] || fail "no Local State after the first run"
[ "$(stat -c %a "$file")" = 600 ] || fail "Local State has mode $(stat -c %a "$file"), not 600"
node -e 'const v = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
         if (typeof v !== "object" || v === null || Array.isArray(v)) process.exit(1);' "$file" ||
  fail "Local State is not a JSON dictionary: $(cat "$file")"
# Written through a temporary file renamed into place: nothing else is left.
[ "$(find "$data" -maxdepth 1 -type f | wc -l)" -eq 1 ] ||
  fail "stray files next to Local State: $(ls -A "$data")"

# What is already there survives a run that changes nothing.
printf '{"kept":{"value":7}}' >"$file"
run "second run"
[ "$(cat "$file")" = '{"kept":{"value":7}}' ] || fail "Local State was changed: $(cat "$file")"

# A run killed in the middle of writing Local State left its temporary file
# behind; the next start clears it away and keeps the file itself.
printf '{"kept":{"val' >"$data/.Local State.Zq81xK"
run "after a killed write"
[ ! -e "$data/.Local State.Zq81xK" ] || fail "a killed write's temporary file was left"
[ "$(cat "$file")" = '{"kept":{"value":7}}' ] || fail "Local State was changed: $(cat "$file")"

# No user-data directory can be made at all (every candidate lies under a
# regular file, which even root cannot create directories in): a message
# and exit 1, not a crash.
touch "$tmp/a-file"
set +e
HOME="$tmp/a-file/home" XDG_CONFIG_HOME= "$KESTRUNE_EXE" \
  --user-data-dir="$tmp/a-file/data" "$tmp/quit.js" >"$tmp/out" 2>"$tmp/err"
rc=$?
set -e
[ "$rc" -eq 1 ] || { cat "$tmp/err" >&2; fail "no user-data directory: exit $rc"; }
grep -q "The user-data directory cannot be created" "$tmp/err" ||
  fail "no message for a missing user-data directory: $(cat "$tmp/err")"

echo "local_state: ok"
