# Diagnostics a user turns on from the environment: KESTRUNE_ENABLE_STACK_DUMPING
# prints the stack of a fatal signal, and Node's --trace-sync-io (through
# NODE_OPTIONS) reports synchronous I/O of the main script.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "browser_diagnostics: $*" >&2; exit 1; }

app="$tmp/diag-app"
mkdir -p "$app"
echo '{"name":"diag-app"}' >"$app/package.json"
cat >"$app/index.js" <<'JS'
const fs = require('fs');
const { app } = require('kestrune');
app.whenReady().then(function readsSynchronously() {
  if (process.argv.includes('--crash')) process.crash();
  fs.readFileSync(__filename);
  fs.promises.readFile(__filename).then(() => app.quit());
});
JS

run() {
  set +e
  timeout --kill-after=5 30 env "$@" "$KESTRUNE_EXE" --user-data-dir="$tmp/user-data" \
    "$app" ${CRASH:-} >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
}

# A crash with stack dumping on: the signal, then the frames with the
# executable's own symbols, and the process still dies of the signal.
CRASH=--crash run KESTRUNE_ENABLE_STACK_DUMPING=
[ "$rc" -ne 0 ] || fail "process.crash() exited 0"
grep -Eq "^Received signal [0-9]+ SIG(ILL|SEGV|TRAP)" "$tmp/err" || fail "no signal line: $(head -c 2000 "$tmp/err")"
grep -q "kestrune(.*+0x[0-9a-f]*)\[0x[0-9a-f]*\]" "$tmp/err" || fail "no frames of the executable"
grep -q "\[end of stack trace\]" "$tmp/err" || fail "the stack was not printed to its end"
# Without the variable nothing of the kind is printed.
CRASH=--crash run
[ "$rc" -ne 0 ] || fail "process.crash() exited 0 without stack dumping"
! grep -q "Received signal" "$tmp/err" || fail "a stack was printed without the variable"

# Synchronous reads of the main script are traced, asynchronous ones not.
run NODE_OPTIONS=--trace-sync-io
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "the traced run exited $rc"; }
grep -q "WARNING: Detected use of sync API" "$tmp/err" || fail "no sync I/O warning"
grep -A3 "WARNING: Detected use of sync API" "$tmp/err" | grep -q "readsSynchronously" || \
  fail "the warning does not show the caller: $(cat "$tmp/err")"
run
! grep -q "Detected use of sync API" "$tmp/err" || fail "traced without --trace-sync-io"
echo "browser_diagnostics: ok"
