# app.relaunch(): a relauncher process waits for the application to end,
# then starts the new instance with the arguments asked for (or the
# original command line); and the relauncher's own refusals.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "relaunch: $*" >&2; exit 1; }

# Waits up to 20 s for file $1.
wait_for() {
  for _ in $(seq 1 200); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

app="$tmp/relaunch-app"
mkdir -p "$app"
echo '{"name":"relaunch-app"}' >"$app/package.json"
# The first instance relaunches and quits; the second writes what it got
# and whether the first was still alive when it started.
cat >"$app/index.js" <<'JS'
const fs = require('fs');
const path = require('path');
const { app } = require('kestrune');
const marker = process.env.RELAUNCH_MARKER;
const argv = process.argv.slice(1);
if (argv.includes('--second')) {
  const first = Number(fs.readFileSync(`${marker}.pid`, 'utf8'));
  let alive = true;
  try { process.kill(first, 0); } catch { alive = false; }
  fs.writeFileSync(marker, JSON.stringify({ argv: process.argv, firstAlive: alive }));
  app.exit(0);
} else if (fs.existsSync(`${marker}.pid`)) {
  // Relaunched with the original command line.
  fs.writeFileSync(marker, JSON.stringify({ argv: process.argv, again: true }));
  app.exit(0);
} else {
  fs.writeFileSync(`${marker}.pid`, String(process.pid));
  const mode = process.env.RELAUNCH_MODE;
  const options = mode === 'args' ?
    { args: [path.join(__dirname), '--second', '---', 'a b'] } :
    mode === 'exec' ? { execPath: process.execPath, args: [__dirname, '--second'] } :
    undefined;
  app.whenReady().then(() => {
    const started = app.relaunch(options);
    console.log(`relaunch ${started}`);
    // The old instance may linger a little: the new one waits for it.
    setTimeout(() => app.quit(), 300);
  });
}
JS

for mode in args exec none; do
  marker="$tmp/marker-$mode"
  set +e
  RELAUNCH_MARKER="$marker" RELAUNCH_MODE="$mode" timeout --kill-after=5 30 \
    "$KESTRUNE_EXE" --user-data-dir="$tmp/user-data" "$app" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "$mode: first instance exited $rc"; }
  grep -qx "relaunch true" "$tmp/out" || fail "$mode: relaunch answered $(cat "$tmp/out")"
  wait_for "$marker" || fail "$mode: no new instance started"
  result="$(cat "$marker")"
  case "$mode" in
    args)
      # This executable, then exactly the arguments, "---" included.
      expected="{\"argv\":[\"$KESTRUNE_EXE\",\"$app\",\"--second\",\"---\",\"a b\"],\"firstAlive\":false}"
      [ "$result" = "$expected" ] || fail "args: the new instance got $result" ;;
    exec)
      expected="{\"argv\":[\"$KESTRUNE_EXE\",\"$app\",\"--second\"],\"firstAlive\":false}"
      [ "$result" = "$expected" ] || fail "exec: the new instance got $result" ;;
    none)
      expected="{\"argv\":[\"$KESTRUNE_EXE\",\"--user-data-dir=$tmp/user-data\",\"$app\"],\"again\":true}"
      [ "$result" = "$expected" ] || fail "none: the new instance got $result" ;;
  esac
done

# The relauncher kind on its own: what it refuses, with status 1.
relauncher() {
  set +e
  # Its parent is a shell that leaves at once.
  bash -c '"$@" 3>/dev/null & sleep 0.3' _ "$KESTRUNE_EXE" "$@" \
    >"$tmp/out" 2>"$tmp/err"
  set -e
}
set +e
"$KESTRUNE_EXE" --type=relauncher --enable-logging 3>&- 2>"$tmp/err"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a bare relauncher exited $rc"
grep -q "relauncher process invoked with unexpected arguments" "$tmp/err" || \
  fail "no refusal of a bare relauncher: $(cat "$tmp/err")"

set +e
"$KESTRUNE_EXE" --type=relauncher --enable-logging --- 3>&- 2>"$tmp/err"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a relauncher without a program exited $rc"
grep -q "nothing to relaunch" "$tmp/err" || fail "no 'nothing to relaunch': $(cat "$tmp/err")"

set +e
"$KESTRUNE_EXE" --type=relauncher --enable-logging --- "$tmp/does-not-exist" 3>&- 2>"$tmp/err"
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "a relauncher of a missing program exited $rc"
grep -q "failed to launch program" "$tmp/err" || fail "no 'failed to launch program'"

# Started by a parent that goes away, the relauncher starts the program
# with its arguments as they are, a second "---" included.
cat >"$tmp/record" <<SH
#!/bin/sh
printf '%s\n' "\$@" >"$tmp/recorded"
SH
chmod +x "$tmp/record"
relauncher --type=relauncher --no-sandbox --- "$tmp/record" x --- "y z"
wait_for "$tmp/recorded" || fail "the relauncher did not start the program"
[ "$(cat "$tmp/recorded")" = "$(printf 'x\n---\ny z')" ] || \
  fail "the program got $(cat "$tmp/recorded")"
echo "relaunch: ok"
