# Utility processes still running when the application quits end with the
# browser: one stuck in script (which never notices the disconnect), one
# that also ignores SIGTERM, and an idle one that ends by itself on the
# disconnect. Each reports "exit" 0 to the main script, and none of them
# outlives the browser. So does one forked in the "quit" event itself,
# whose launch is not even reported before the loop ends.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$KESTRUNE_TEST_USER_DATA"
fail() { echo "utility_quit_children: $*" >&2; exit 1; }

app="$tmp/app"
out="$tmp/out"
mkdir -p "$app" "$out"
printf '{"name": "utility-quit-children", "main": "main.js"}\n' \
  >"$app/package.json"
cat >"$app/child.js" <<'JS'
const kind = process.argv[2];
if (kind === 'idle') {
  // Ends by itself on the disconnect.
  process.parentPort.on('message', () => {});
  process.parentPort.postMessage('ready');
} else {
  if (kind === 'ignores-sigterm') process.on('SIGTERM', () => {});
  // "ready" is written before the spinning starts.
  process.parentPort.postMessage('ready');
  for (;;) {}
}
JS
cat >"$app/main.js" <<'JS'
const { app, utilityProcess } = require('kestrune');
const fs = require('fs');
const path = require('path');
const log = (line) => fs.writeSync(1, line + '\n');
const fail = (error) => {
  console.error(error && error.stack || error);
  process.reallyExit(1);
};
process.on('uncaughtException', fail);
const outDir = process.env.OUT_DIR;
const kinds = ['busy', 'ignores-sigterm', 'idle'];
app.whenReady().then(() => {
  let ready = 0;
  for (const kind of kinds) {
    const child = utilityProcess.fork(path.join(__dirname, 'child.js'),
                                      [kind]);
    child.once('spawn', () => {
      fs.writeFileSync(path.join(outDir, kind + '.pid'), String(child.pid));
    });
    child.once('message', () => {
      if (++ready === kinds.length) app.quit();
    });
    child.on('exit', (code) => log('exit ' + kind + ' ' + code));
  }
}).catch(fail);
app.on('quit', () => {
  const late = utilityProcess.fork(path.join(__dirname, 'child.js'), ['idle']);
  late.on('exit', (code) => log('exit at-quit ' + code));
});
JS

set +e
OUT_DIR="$out" "$KESTRUNE_EXE" --user-data-dir="$data" "$app" \
  >"$tmp/stdout" 2>"$tmp/stderr"
rc=$?
set -e
[ "$rc" -eq 0 ] || { cat "$tmp/stderr" >&2; fail "browser exited $rc"; }
for kind in busy ignores-sigterm idle at-quit; do
  grep -qx "exit $kind 0" "$tmp/stdout" ||
    fail "no 'exit $kind 0': $(tr '\n' ' ' <"$tmp/stdout")"
done
[ "$(grep -c '^exit ' "$tmp/stdout")" -eq 4 ] ||
  fail "an exit came twice: $(tr '\n' ' ' <"$tmp/stdout")"

# Whether PID is still one of our utility processes (a zombie is gone: it
# only waits for its new parent to collect it).
alive() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  case "${stat##*) }" in Z*|X*) return 1 ;; esac
  tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null | grep -q -- '--type=utility'
}
survivors=""
for kind in busy ignores-sigterm idle; do
  [ -s "$out/$kind.pid" ] || fail "no pid recorded for the $kind child"
  pid="$(cat "$out/$kind.pid")"
  # A hang guard only: a child that is still there after this stays forever.
  for _ in $(seq 1 50); do
    alive "$pid" || break
    sleep 0.1
  done
  if alive "$pid"; then
    kill -KILL "$pid" 2>/dev/null || true
    survivors="$survivors $kind ($pid)"
  fi
done
[ -z "$survivors" ] || fail "children outlived the browser:$survivors"

echo "utility_quit_children: ok"
