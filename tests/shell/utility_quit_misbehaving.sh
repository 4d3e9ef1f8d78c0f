# Quitting while utility processes misbehave ends the browser and every one
# of its children: children stuck in script right after they were forked
# (some not even reported launched when the loop ends, some launched by the
# IO thread's last tasks), and a child stuck in script that the main script
# has sent more than the channel holds.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$KESTRUNE_TEST_USER_DATA"
fail() { echo "utility_quit_misbehaving: $*" >&2; exit 1; }

app="$tmp/app"
mkdir -p "$app"
printf '{"name": "utility-quit-misbehaving", "main": "main.js"}\n' \
  >"$app/package.json"
cat >"$app/child.js" <<'JS'
process.parentPort.postMessage('ready');
for (;;);
JS
cat >"$app/main.js" <<'JS'
const { app, utilityProcess } = require('kestrune');
const fs = require('fs');
const path = require('path');
const fail = (error) => {
  console.error(error && error.stack || error);
  process.reallyExit(1);
};
process.on('uncaughtException', fail);
const child = path.join(__dirname, 'child.js');
// Each child carries the mark, so that the check finds it by its
// environment whether or not its launch was ever reported.
const env = { ...process.env, UTILITY_QUIT_MARK: process.env.MARK };
const fork = (label) => {
  const forked = utilityProcess.fork(child, [], { env });
  forked.on('exit', (code) => fs.writeSync(1, `exit ${label} ${code}\n`));
  return forked;
};
app.whenReady().then(() => {
  const flooded = fork('flooded');
  flooded.once('message', () => {
    const filler = Buffer.alloc(1 << 20);
    for (let i = 0; i < 48; i++) flooded.postMessage(filler);
    for (let i = 0; i < 24; i++) fork('late');
    app.quit();
  });
}).catch(fail);
JS

mark="utility-quit-misbehaving-$$-$RANDOM"
set +e
MARK="$mark" timeout --kill-after=5 60 "$KESTRUNE_EXE" --user-data-dir="$data" \
  "$app" >"$tmp/stdout" 2>"$tmp/stderr"
rc=$?
set -e

# Our children still running (a zombie has ended: it only waits to be
# collected); killed here, so that a failure leaves nothing behind.
survivors() {
  local environ stat pid found=""
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    tr '\0' '\n' <"$environ" 2>/dev/null | grep -qx "UTILITY_QUIT_MARK=$mark" ||
      continue
    stat="$(cat "/proc/$pid/stat" 2>/dev/null)" || continue
    case "${stat##*) }" in Z*|X*) continue ;; esac
    found="$found $pid"
  done
  echo "$found"
}
left=""
# A hang guard only: a child still there after this stays forever.
for _ in $(seq 1 50); do
  left="$(survivors)"
  [ -z "$left" ] && break
  sleep 0.1
done
for pid in $left; do kill -KILL "$pid" 2>/dev/null || true; done

[ "$rc" -ne 124 ] || fail "the browser hung at quit"
[ "$rc" -eq 0 ] || { cat "$tmp/stderr" >&2; fail "browser exited $rc"; }
[ -z "$left" ] || fail "children outlived the browser:$left"
# Every fork ends once, with 0, whether its child started or not.
expected="exit flooded 0"
for _ in $(seq 1 24); do expected="$expected"$'\n'"exit late 0"; done
[ "$(grep '^exit ' "$tmp/stdout" | sort)" = "$(sort <<<"$expected")" ] ||
  fail "wrong exits: $(tr '\n' ' ' <"$tmp/stdout")"

echo "utility_quit_misbehaving: ok"
