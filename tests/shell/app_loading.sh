# Finding and starting the application: the search order of the resources
# directory, the failure when nothing is found, package.json's loading rules
# for the main script, the default application's usage text, and an exit
# requested before the main loop runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(dirname "$KESTRUNE_EXE")"
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "app_loading: $*" >&2; exit 1; }

# Runs the executable (or $EXE) with the given arguments; sets rc and leaves
# standard output and error in $tmp/out and $tmp/err.
run() {
  set +e
  timeout --kill-after=5 30 "${EXE:-$KESTRUNE_EXE}" --user-data-dir="$tmp/user-data" "$@" \
    >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
}

# Runs the default application (no application path): once ready it prints
# its usage text and stays with its window until it is asked to end
# (SIGTERM). Sets rc like run; fails when the usage text does not come.
run_default() {
  set +e
  "${EXE:-$KESTRUNE_EXE}" --user-data-dir="$tmp/user-data" >"$tmp/out" 2>"$tmp/err" &
  local pid=$! i
  for i in $(seq 1 300); do
    grep -q "Usage: kestrune" "$tmp/out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; fail "the default application ended by itself ($?)"; }
  kill -TERM "$pid"
  wait "$pid"
  rc=$?
  set -e
}

# A copy of the executable with a resources directory of its own: the
# resources directory is found next to the executable.
install_copy() {
  local dir="$tmp/install"
  rm -rf "$dir"
  mkdir -p "$dir/resources"
  ln "$KESTRUNE_EXE" "$dir/kestrune" 2>/dev/null || cp "$KESTRUNE_EXE" "$dir/kestrune"
  EXE="$dir/kestrune"
  resources="$dir/resources"
}

# Writes an application that prints a tag, its name and version, then
# exits: $1 directory, $2 package.json, $3 main file name, $4 tag, $5 "esm"
# for a main written as an ES module (it cannot use `require` directly).
write_app() {
  mkdir -p "$1"
  printf '%s\n' "$2" >"$1/package.json"
  if [ "${5:-}" = esm ]; then
    printf '%s\n' \
      "import { createRequire } from 'node:module';" \
      "const { app } = createRequire(import.meta.url)('kestrune');" \
      "console.log('$4 ' + app.getName() + ' ' + app.getVersion());" \
      "app.exit(0);" >"$1/$3"
  else
    printf '%s\n' \
      "const { app } = require('kestrune');" \
      "console.log('$4 ' + app.getName() + ' ' + app.getVersion());" \
      "app.exit(0);" >"$1/$3"
  fi
}

# Without an application path the default application explains itself,
# stays open (with its window) and ends cleanly when asked to.
run_default
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "no arguments: exit $rc"; }
grep -q "Usage: kestrune" "$tmp/out" || fail "no usage text: $(cat "$tmp/out")"

# app.exit() in the application's top-level code ends the process at once
# with its code; the application never becomes ready.
mkdir -p "$tmp/exit3"
echo '{"name":"exit3"}' >"$tmp/exit3/package.json"
printf '%s\n' "const { app } = require('kestrune');" \
  "app.on('ready', () => console.log('READY'));" \
  "app.exit(3);" >"$tmp/exit3/index.js"
run "$tmp/exit3"
[ "$rc" -eq 3 ] || { cat "$tmp/err" >&2; fail "app.exit(3) exited $rc"; }
! grep -q READY "$tmp/out" || fail "ready was emitted before app.exit(3)"

# An application path that does not exist is an error, not a hang.
run "$tmp/no-such-app"
[ "$rc" -eq 1 ] || fail "a missing application path exited $rc"
grep -q "cannot open the application" "$tmp/err" || fail "no error for a missing path"

install_copy
# Nothing to load: the start-up fails with a clear message and status 1.
run
[ "$rc" -eq 1 ] || fail "an empty resources directory exited $rc"
grep -q "Unable to find a valid app" "$tmp/err" || \
  fail "no 'Unable to find a valid app': $(cat "$tmp/err")"

# A package.json that does not parse is skipped like a missing one.
mkdir -p "$resources/app"
echo '{ not json' >"$resources/app/package.json"
run
[ "$rc" -eq 1 ] || fail "an unparsable package.json exited $rc"

# "app" comes before the default application.
cp -r "$build/resources/default_app.vyrk" "$resources/"
write_app "$resources/app" '{"name":"slot","version":"4.5.6"}' index.js picked
run
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "resources/app exited $rc"; }
grep -qx "picked slot 4.5.6" "$tmp/out" || fail "resources/app not loaded: $(cat "$tmp/out")"

# "app.vyrk" comes before "app".
write_app "$tmp/packed" '{"name":"packed","version":"7.8.9"}' index.js archive
"$root/tools/vyrk-pack" "$tmp/packed" "$resources/app.vyrk" >/dev/null
run
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "resources/app.vyrk exited $rc"; }
grep -qx "archive packed 7.8.9" "$tmp/out" || fail "app.vyrk not preferred: $(cat "$tmp/out")"

# With the only-from-archive fuse on, "app.vyrk" is the only place
# searched: the archive still loads, and without it neither the plain "app"
# directory nor the default application is used.
plain_exe="$EXE"
cp "$plain_exe" "$(dirname "$plain_exe")/kestrune-archive-only"
EXE="$(dirname "$plain_exe")/kestrune-archive-only"
"$root/tools/fuses" "$EXE" 5=1
run
grep -qx "archive packed 7.8.9" "$tmp/out" || fail "fuse on: app.vyrk not loaded: $(cat "$tmp/out")"
rm "$resources/app.vyrk"
run
[ "$rc" -eq 1 ] || fail "fuse on without app.vyrk exited $rc"
! grep -q "picked slot" "$tmp/out" || fail "fuse on: the plain app directory was loaded"
! grep -q "Usage: kestrune" "$tmp/out" || fail "fuse on: the default application ran"
grep -q "Unable to find a valid app" "$tmp/err" || fail "fuse on: no 'Unable to find a valid app'"
rm "$EXE"
EXE="$plain_exe"

# Without "app", the default application runs.
rm -rf "$resources/app"
run_default
[ "$rc" -eq 0 ] || fail "the default application exited $rc"
grep -q "Usage: kestrune" "$tmp/out" || fail "the default application did not run"
rm -rf "$resources/default_app.vyrk"

# "type": "module" loads the main script as an ES module ...
write_app "$resources/app" '{"name":"esm","type":"module","main":"start.js"}' start.js esm-js esm
run
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "a type module main exited $rc"; }
grep -qx "esm-js esm .*" "$tmp/out" || fail "type module main not loaded: $(cat "$tmp/out")"

# ... except a ".cjs" one, which loads as the CommonJS main module.
rm -rf "$resources/app"
mkdir -p "$resources/app"
echo '{"name":"cjs","type":"module","main":"start.cjs"}' >"$resources/app/package.json"
printf '%s\n' "const { app } = require('kestrune');" \
  "console.log('cjs main ' + (require.main === module));" \
  "app.exit(0);" >"$resources/app/start.cjs"
run
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "a .cjs main exited $rc"; }
grep -qx "cjs main true" "$tmp/out" || fail ".cjs main not the CommonJS main: $(cat "$tmp/out")"

# ".mjs" is a module whatever "type" says; productName is trimmed.
rm -rf "$resources/app"
write_app "$resources/app" '{"productName":" Spaced ","name":"x","main":"m.mjs"}' m.mjs mjs esm
run
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "an .mjs main exited $rc"; }
grep -qx "mjs Spaced .*" "$tmp/out" || fail ".mjs main not loaded: $(cat "$tmp/out")"

# An ES-module main that throws reaches the uncaught-exception report and
# still releases the start-up.
rm -rf "$resources/app"
mkdir -p "$resources/app"
echo '{"name":"broken","main":"m.mjs"}' >"$resources/app/package.json"
printf '%s\n' "import { createRequire } from 'node:module';" \
  "const { app } = createRequire(import.meta.url)('kestrune');" \
  "setTimeout(() => app.exit(5), 0);" \
  "throw new Error('broken module');" >"$resources/app/m.mjs"
run
[ "$rc" -eq 5 ] || { cat "$tmp/err" >&2; fail "a throwing module exited $rc"; }
grep -q "broken module" "$tmp/err" || fail "the module's error was not reported"

# So does a CommonJS main that throws, or that requires a file that does
# not compile: the report names the error instead of the start-up eating it.
title="A JavaScript error occurred in the main process"
rm -rf "$resources/app"
mkdir -p "$resources/app"
echo '{"name":"broken-cjs"}' >"$resources/app/package.json"
printf '%s\n' "const { app } = require('kestrune');" \
  "setTimeout(() => app.exit(5), 0);" \
  "require('./exits-later');" \
  "throw new Error('broken main');" >"$resources/app/index.js"
echo '' >"$resources/app/exits-later.js"
run
[ "$rc" -eq 5 ] || { cat "$tmp/err" >&2; fail "a throwing main exited $rc"; }
grep -q "$title" "$tmp/err" || fail "no report for a throwing main: $(cat "$tmp/err")"
grep -q "broken main" "$tmp/err" || fail "the main's error was not reported"
printf '%s\n' "const { app } = require('kestrune');" \
  "setTimeout(() => app.exit(6), 0);" \
  "require('./does-not-compile');" >"$resources/app/index.js"
echo 'const = ;' >"$resources/app/does-not-compile.js"
run
[ "$rc" -eq 6 ] || { cat "$tmp/err" >&2; fail "a main with a syntax error exited $rc"; }
grep -q "SyntaxError" "$tmp/err" || fail "the syntax error was not reported: $(cat "$tmp/err")"

# An application listener that throws while it handles the main script's
# error leaves nothing to end the start: the listener's error is reported
# and the process ends, instead of waiting for the application for ever.
printf '%s\n' "process.on('uncaughtException', (e) => {" \
  "  throw new Error('listener failed on ' + e.message); });" \
  "throw new Error('broken main');" >"$resources/app/index.js"
run
[ "$rc" -eq 1 ] || { cat "$tmp/err" >&2; fail "a throwing listener exited $rc"; }
grep -q "$title" "$tmp/err" && grep -q "listener failed on broken main" "$tmp/err" ||
  fail "no report of the listener's error: $(cat "$tmp/err")"

# A main script that is not there at all is reported too (the application
# then idles, as after any uncaught exception, so it is ended here).
echo '{"name":"no-main","main":"nope.js"}' >"$resources/app/package.json"
set +e
timeout 5 "$EXE" --user-data-dir="$tmp/user-data" >"$tmp/out" 2>"$tmp/err"
set -e
grep -q "$title" "$tmp/err" || fail "no report for a missing main: $(cat "$tmp/err")"
grep -q "Cannot find module" "$tmp/err" || fail "the missing main was not named"

# An ES-module main that awaits "ready" at its top level, while a timer keeps
# the event loop busy, gets it: the start does not wait for that code.
rm -rf "$resources/app"
mkdir -p "$resources/app"
echo '{"name":"tla","main":"m.mjs"}' >"$resources/app/package.json"
printf '%s\n' "import { createRequire } from 'node:module';" \
  "const { app } = createRequire(import.meta.url)('kestrune');" \
  "setInterval(() => {}, 1000);" \
  "await app.whenReady();" \
  "console.log('tla ready');" \
  "app.exit(0);" >"$resources/app/m.mjs"
run
[ "$rc" -eq 0 ] && grep -qx "tla ready" "$tmp/out" ||
  fail "top-level await of whenReady: exit $rc, printed '$(cat "$tmp/out")'"

# An ES-module application run by the default application gets "ready"
# after its top-level code, as an installed one does.
mkdir -p "$tmp/esm-app"
echo '{"name":"esm-ready","main":"m.mjs"}' >"$tmp/esm-app/package.json"
printf '%s\n' "import { createRequire } from 'node:module';" \
  "const { app } = createRequire(import.meta.url)('kestrune');" \
  "await null;" \
  "app.on('ready', () => { console.log('esm ready event'); app.exit(0); });" \
  "setTimeout(() => app.exit(3), 5000);" >"$tmp/esm-app/m.mjs"
EXE="$KESTRUNE_EXE" run "$tmp/esm-app"
[ "$rc" -eq 0 ] && grep -qx "esm ready event" "$tmp/out" ||
  fail "ES-module app through the default application: exit $rc, printed '$(cat "$tmp/out")'"

echo "app_loading: ok"
