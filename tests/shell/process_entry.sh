# The executable's entry: repaired standard streams, the run-as-Node test,
# the process kinds of the content main, the refusal to run as root with the
# sandbox on, and the browser snapshot name that follows its fuse.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(dirname "$KESTRUNE_EXE")"
fuses="$root/tools/fuses"
tmp="$KESTRUNE_TEST_TMP"
# Refusals end with a fatal log, which aborts; keep core files out of the tree.
ulimit -c 0

fail() { echo "process_entry: $*" >&2; exit 1; }

# Runs the executable (or $EXE) with the given arguments; sets rc and leaves
# standard error in $tmp/err.
run() {
  set +e
  "${EXE:-$KESTRUNE_EXE}" "$@" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
}

# Every kind of the content main starts and exits 0 (the browser with an
# application that quits); an unknown kind is an error.
echo "require('kestrune').app.quit();" >"$tmp/quits.js"
for type in "" renderer utility gpu-process zygote ppapi; do
  if [ -n "$type" ]; then run --type="$type"; else run "$tmp/quits.js"; fi
  [ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "--type=$type exited $rc"; }
done
run --type=no-such-kind
[ "$rc" -eq 1 ] || fail "an unknown --type exited $rc, not 1"

# Started with its standard streams closed, a child still runs normally.
set +e
"$KESTRUNE_EXE" --type=utility <&- >&- 2>&-
rc=$?
"$KESTRUNE_EXE" --type=renderer <&- 2>&-
rc2=$?
set -e
[ "$rc" -eq 0 ] || fail "with stdin, stdout and stderr closed: exit $rc"
[ "$rc2" -eq 0 ] || fail "with stdin and stderr closed: exit $rc2"

# Run-as-Node: only a non-empty KESTRUNE_RUN_AS_NODE counts, and only while
# the fuse is on. The Node road evaluates -p; the content road runs the
# browser, whose application (first on the command line, so that Node would
# run it as its script and fail on the framework's module) says which road it
# took and quits.
cat >"$tmp/browser-road.js" <<'EOF'
require('kestrune').app.quit();
process.stdout.write('browser');
EOF
KESTRUNE_RUN_AS_NODE= run "$tmp/browser-road.js" -p '6*7'
[ "$rc" -eq 0 ] && [ "$(cat "$tmp/out")" = browser ] ||
  { cat "$tmp/err" >&2; fail "KESTRUNE_RUN_AS_NODE= did not take the content road (exit $rc)"; }
for value in 1 0 x; do
  KESTRUNE_RUN_AS_NODE="$value" run -p '6*7'
  [ "$rc" -eq 0 ] && [ "$(cat "$tmp/out")" = 42 ] ||
    fail "KESTRUNE_RUN_AS_NODE=$value did not take the Node road (exit $rc)"
done
cp "$KESTRUNE_EXE" "$tmp/no-node"
# The browser finds its default application next to the executable.
cp -r "$build/resources" "$tmp/resources"
"$fuses" "$tmp/no-node" 0=0 >/dev/null
KESTRUNE_RUN_AS_NODE=1 EXE="$tmp/no-node" run "$tmp/browser-road.js" -p '6*7'
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "with the run-as-Node fuse off, KESTRUNE_RUN_AS_NODE=1 exited $rc"; }
[ "$(cat "$tmp/out")" = browser ] || fail "the run-as-Node fuse is ignored"

# Closed standard streams come back on /dev/null: writing to a closed
# stdout succeeds, reading a closed stdin gives end of file.
set +e
KESTRUNE_RUN_AS_NODE=1 "$KESTRUNE_EXE" -e 'require("fs").writeSync(1, "x")' >&-
rc=$?
eof="$(KESTRUNE_RUN_AS_NODE=1 "$KESTRUNE_EXE" -e \
  'process.stdout.write(String(require("fs").readFileSync(0).length))' <&-)"
rc2=$?
set -e
[ "$rc" -eq 0 ] || fail "writing to a closed stdout failed (exit $rc)"
[ "$rc2" -eq 0 ] && [ "$eof" = 0 ] || fail "a closed stdin did not read as empty (exit $rc2, read '$eof')"

# An explicit user-data directory is created with its parents.
run --type=utility --user-data-dir="$tmp/data/a/b"
[ "$rc" -eq 0 ] && [ -d "$tmp/data/a/b" ] || fail "--user-data-dir was not created"

# Root with the sandbox on is refused with a pointer to the docs.
refusal="Running as root without --no-sandbox is not supported. See docs/running-as-root.md"
[ -f "$root/docs/running-as-root.md" ] || fail "docs/running-as-root.md is missing"
if [ "$(id -u)" -eq 0 ]; then
  refused() {
    [ "$rc" -ne 0 ] && grep -qF "$refusal" "$tmp/err" ||
      fail "$1: not refused (exit $rc)"
    # Nothing of start-up ran after the refusal.
    [ ! -e "$tmp/refused-data" ] || fail "$1: start-up went on after the refusal"
  }
  ( unset KESTRUNE_DISABLE_SANDBOX; run --type=utility --user-data-dir="$tmp/refused-data"; refused "utility"
    run --user-data-dir="$tmp/refused-data"; refused "browser"
    run --no-sandbox --enable-sandbox; refused "--no-sandbox --enable-sandbox"
    # A child told "no-sandbox" by its browser has no sandbox to be refused
    # for: its "enable-sandbox" only keeps Node from its pages.
    run --type=renderer --no-sandbox --enable-sandbox
    [ "$rc" -eq 0 ] || fail "a renderer of a browser without the sandbox exited $rc"
    run --type=utility --no-sandbox
    [ "$rc" -eq 0 ] || fail "--no-sandbox as root exited $rc"
    KESTRUNE_DISABLE_SANDBOX= run --type=utility
    [ "$rc" -eq 0 ] || fail "KESTRUNE_DISABLE_SANDBOX= as root exited $rc"
    KESTRUNE_DISABLE_SANDBOX= run --enable-sandbox; refused "KESTRUNE_DISABLE_SANDBOX with --enable-sandbox" )
else
  echo "process_entry: not root, root refusal not checked"
fi

# The browser's own V8 snapshot name follows its fuse (a unit test reads
# the fuse of the binary it runs in).
snapshot_test() {
  KESTRUNE_EXPECT_SNAPSHOT_FUSE="$2" "$1" \
    --gtest_filter='KestruneMainDelegateTest.BrowserV8SnapshotFilenameByProcessType' \
    --gtest_brief=1 >"$tmp/gtest" 2>&1 || { cat "$tmp/gtest" >&2; fail "snapshot test failed (fuse $2)"; }
  grep -q 'PASSED.*1 test' "$tmp/gtest" || { cat "$tmp/gtest" >&2; fail "snapshot test did not run (fuse $2)"; }
}
snapshot_test "$build/kestrune_unittests" 0
cp "$build/kestrune_unittests" "$tmp/unittests"
"$fuses" "$tmp/unittests" 6=1 >/dev/null
snapshot_test "$tmp/unittests" 1

echo "process_entry: ok"
