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
  set +e
  wait "$pid"
  rc=$?
  set -e
  got="$(tr '\n' ' ' <"$tmp/out" | sed 's/ $//')"
  if [ "$rc" -ne 0 ] || [ "$got" != "$wanted" ]; then
    cat "$tmp/err" >&2
    fail "$name: exit $rc, output '$got'; wanted exit 0, output '$wanted'"
  fi
done <<'TABLE'
SIGTERM|0|TERM|ready before-quit will-quit exit 0 quit 0
SIGINT|0|INT|ready before-quit will-quit exit 0 quit 0
SIGHUP|0|HUP|ready before-quit will-quit exit 0 quit 0
SIGINT after a cancelled SIGTERM|1|TERM INT|ready before-quit cancelled before-quit will-quit exit 0 quit 0
TABLE

echo "shutdown_signals: ok"
