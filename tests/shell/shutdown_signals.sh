# Shutdown signals while the application runs: each one asks for a quit
# that goes through before-quit, will-quit and quit, and a quit the
# application cancelled does not swallow the next signal.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$KESTRUNE_TEST_USER_DATA"
fail() { echo "shutdown_signals: $*" >&2; exit 1; }

# An application that logs its lifecycle and waits; with CANCEL it prevents
# the first before-quit.
cat >"$tmp/wait.js" <<'JS'
const { app } = require('kestrune');
const log = (line) => require('fs').writeSync(1, line + '\n');
let cancel = process.env.CANCEL === '1';
app.on('before-quit', (event) => {
  if (cancel) {
    cancel = false;
    event.preventDefault();
    log('before-quit cancelled');
    return;
  }
  log('before-quit');
});
app.on('will-quit', () => log('will-quit'));
app.on('quit', (event, code) => log('quit ' + code));
process.on('exit', (code) => log('exit ' + code));
app.whenReady().then(() => { log('ready'); setInterval(() => {}, 1000); });
JS

# Waits until the output has LINE; a hang guard only.
wait_for() {  # wait_for LINE
  for _ in $(seq 1 600); do
    grep -qx "$1" "$tmp/out" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  cat "$tmp/err" >&2
  fail "$name: no '$1' in the output: $(tr '\n' ' ' <"$tmp/out")"
}

# Waits for the application to end (a hang guard only: a quit that never
# comes fails) and checks that it exited 0 with the output wanted.
expect_end() {  # expect_end NAME WANTED
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid" || true
    fail "$1: still running after the signal: $(tr '\n' ' ' <"$tmp/out")"
  fi
  set +e
  wait "$pid"
  rc=$?
  set -e
  got="$(tr '\n' ' ' <"$tmp/out" | sed 's/ $//')"
  if [ "$rc" -ne 0 ] || [ "$got" != "$2" ]; then
    cat "$tmp/err" >&2
    fail "$1: exit $rc, output '$got'; wanted exit 0, output '$2'"
  fi
}

# name | CANCEL | signals, in order | output wanted
while IFS='|' read -r name cancel signals wanted; do
  # Emptied here: the background job's own redirection may come after the
  # first look for "ready", which would then find the last case's output.
  : >"$tmp/out"
  CANCEL="$cancel" "$KESTRUNE_EXE" --user-data-dir="$data" "$tmp/wait.js" \
    >"$tmp/out" 2>"$tmp/err" &
  pid=$!
  wait_for ready
  for signal in $signals; do
    kill "-$signal" "$pid"
    [ "$signal" = "${signals##* }" ] || wait_for "before-quit cancelled"
  done
  expect_end "$name" "$wanted"
done <<'TABLE'
SIGTERM|0|TERM|ready before-quit will-quit exit 0 quit 0
SIGINT|0|INT|ready before-quit will-quit exit 0 quit 0
SIGHUP|0|HUP|ready before-quit will-quit exit 0 quit 0
SIGINT after a cancelled SIGTERM|1|TERM INT|ready before-quit cancelled before-quit will-quit exit 0 quit 0
TABLE

# A synchronous dialog runs a loop of its own, in which the quit task would
# wait: one SIGTERM while it is open cancels it and quits through the
# lifecycle.
cat >"$tmp/dialog.js" <<'JS'
const { app, dialog } = require('kestrune');
const log = (line) => require('fs').writeSync(1, line + '\n');
const title = 'shutdown-signals-dialog';
const open = {
  message: () => dialog.showMessageBoxSync({ title, message: 'm', buttons: ['OK', 'Cancel'], cancelId: 1 }),
  open: () => dialog.showOpenDialogSync({ title }),
}[process.env.DIALOG];
app.on('before-quit', () => log('before-quit'));
app.on('will-quit', () => log('will-quit'));
app.on('quit', (event, code) => log('quit ' + code));
app.whenReady().then(() => {
  setTimeout(() => {
    log('dialog open');
    log('answer ' + open());
  }, 0);
});
JS

# dialog | output wanted
while IFS='|' read -r dialog wanted; do
  name="SIGTERM with a $dialog dialog open"
  : >"$tmp/out"
  DIALOG="$dialog" "$KESTRUNE_EXE" --user-data-dir="$data" "$tmp/dialog.js" \
    >"$tmp/out" 2>"$tmp/err" &
  pid=$!
  wait_for "dialog open"
  # The signal must come once the dialog's loop runs: its window is mapped.
  for _ in $(seq 1 300); do
    xdotool search --onlyvisible --name shutdown-signals-dialog >/dev/null 2>&1 && break
    sleep 0.1
  done
  kill -TERM "$pid"
  expect_end "$name" "$wanted"
done <<'TABLE'
message|dialog open answer 1 before-quit will-quit quit 0
open|dialog open answer undefined before-quit will-quit quit 0
TABLE

echo "shutdown_signals: ok"
