# The browser process end to end: start-up without an application, the
# lifecycle events around the main loop, exit codes requested before and
# after the loop runs, and a shutdown signal while the application runs.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$KESTRUNE_TEST_USER_DATA"
fail() { echo "browser_start: $*" >&2; exit 1; }

# Runs the browser with the given arguments; sets rc, standard output in
# $tmp/out, standard error in $tmp/err.
run() {
  set +e
  "$KESTRUNE_EXE" --user-data-dir="$data" "$@" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
}

expect() {  # expect STATUS "OUTPUT LINES" DESCRIPTION
  local lines
  lines="$(tr '\n' ' ' <"$tmp/out" | sed 's/ $//')"
  if [ "$rc" -ne "$1" ] || [ "$lines" != "$2" ]; then
    cat "$tmp/err" >&2
    fail "$3: exit $rc, output '$lines'; wanted exit $1, output '$2'"
  fi
}

# An application script that logs the lifecycle events it sees, then runs
# the given code at top level.
app() {  # app NAME CODE
  cat >"$tmp/$1.js" <<EOF
const { app } = require('kestrune');
const log = (line) => require('fs').writeSync(1, line + '\n');
app.on('will-finish-launching', () => log('will-finish-launching'));
app.on('ready', () => log('ready'));
app.on('quit', (event, code) => log('quit ' + code));
process.on('exit', (code) => log('exit ' + code));
$2
EOF
}

# Without an application the browser starts, explains itself, stays with
# its window and ends when asked to.
set +e
"$KESTRUNE_EXE" --user-data-dir="$data" >"$tmp/out" 2>"$tmp/err" &
pid=$!
for _ in $(seq 1 300); do
  grep -q "Usage: kestrune" "$tmp/out" && break
  sleep 0.1
done
kill -TERM "$pid"
wait "$pid"
rc=$?
set -e
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "without an application: exit $rc"; }
grep -q "Usage: kestrune" "$tmp/out" || fail "without an application: no usage text"
[ -d "$data" ] || fail "the user-data directory is missing after the run"

# The loop runs after ready; quit from there goes through the teardown.
app quit-after-ready "app.whenReady().then(() => { log('quitting'); app.quit(); });"
run "$tmp/quit-after-ready.js"
expect 0 "will-finish-launching ready quitting exit 0 quit 0" "quit after ready"

# A quit while the application's code loads still lets ready come, then
# ends the loop as soon as it runs.
app quit-at-load "app.quit(); log('after quit');"
run "$tmp/quit-at-load.js"
expect 0 "exit 0 quit 0 after quit will-finish-launching ready" "quit at load"

# An exit code requested before the loop runs ends the process at once.
app exit-at-load "app.exit(3); log('not reached');"
run "$tmp/exit-at-load.js"
expect 3 "" "exit(3) at load"

# From the running loop it becomes the status once the loop has ended.
# (Ready itself is emitted before the loop runs.)
app exit-after-ready "app.whenReady().then(() => setTimeout(() => app.exit(3), 0));"
run "$tmp/exit-after-ready.js"
expect 3 "will-finish-launching ready exit 3 quit 3" "exit(3) after ready"

# SIGTERM while the application runs asks for a quit, which the application
# sees, and the process ends normally.
app stay "app.whenReady().then(() => setInterval(() => {}, 1000));"
# Emptied first: the background job's redirection may come after the first
# look for "ready", which would then find the last run's output.
: >"$tmp/out"
set +e
"$KESTRUNE_EXE" --user-data-dir="$data" "$tmp/stay.js" >"$tmp/out" 2>"$tmp/err" &
pid=$!
set -e
# A hang guard only: ready comes as soon as the browser has started.
for _ in $(seq 1 600); do
  grep -qx ready "$tmp/out" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
grep -qx ready "$tmp/out" || { kill -KILL "$pid" 2>/dev/null; fail "no ready before SIGTERM"; }
kill -TERM "$pid"
set +e
wait "$pid"
rc=$?
set -e
expect 0 "will-finish-launching ready exit 0 quit 0" "SIGTERM"

# A standard output whose reader has gone costs the application an EPIPE
# error, not the process: it writes until the error and exits 0 (2 when the
# error never came, 3 for another error).
app epipe "const fs = require('fs');
let code = 2;
for (let i = 0; i < 100000 && code === 2; i++) {
  try { fs.writeSync(1, 'line\\n'); } catch (e) { code = e.code === 'EPIPE' ? 0 : 3; }
}
app.exit(code);"
set +e
"$KESTRUNE_EXE" --user-data-dir="$data" "$tmp/epipe.js" 2>"$tmp/err" | head -n 1 >/dev/null
rc=${PIPESTATUS[0]}
set -e
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "standard output closed by its reader: exit $rc"; }

# Engine flags that leave the engine unable to start: a message and exit 1,
# not a crash.
app flags "app.on('ready', () => app.quit());"
run --js-flags=--stack-size=1 "$tmp/flags.js"
[ "$rc" -eq 1 ] || { cat "$tmp/err" >&2; fail "--js-flags=--stack-size=1: exit $rc"; }
grep -q "cannot create its main context" "$tmp/err" ||
  fail "no message for unusable engine flags: $(cat "$tmp/err")"
