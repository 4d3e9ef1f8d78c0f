# The JavaScript heap is sized from the machine's memory as Node sizes it:
# the main process, a utility process and the run-as-Node mode get the limit
# that Debian's node gets on the same machine, and an explicit
# --max-old-space-size (a switch, an engine flag or in NODE_OPTIONS) still
# wins.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$KESTRUNE_TEST_USER_DATA"
fail() { echo "heap_limit: $*" >&2; exit 1; }

command -v node >/dev/null || fail "no node to compare with"
limit='require("v8").getHeapStatistics().heap_size_limit'

app="$tmp/app"
mkdir -p "$app"
printf '{"name": "heap-limit", "main": "main.js"}\n' >"$app/package.json"
printf 'process.parentPort.postMessage(%s);\n' "$limit" >"$app/child.js"
cat >"$app/main.js" <<JS
const path = require('path');
const { app, utilityProcess } = require('kestrune');
const main = $limit;
app.whenReady().then(() => {
  const child = utilityProcess.fork(path.join(__dirname, 'child.js'));
  child.once('message', (utility) => {
    require('fs').writeSync(1, main + ' ' + utility + '\n');
    app.quit();
  });
});
JS

# The main process and a utility process; prints "<main> <utility>".
run_app() {
  timeout --kill-after=5 60 "$KESTRUNE_EXE" --user-data-dir="$data" "$@" "$app" \
    2>"$tmp/err" | grep -v '^\[' || { cat "$tmp/err" >&2; fail "the application failed"; }
}

run_as_node() {
  KESTRUNE_RUN_AS_NODE=1 "$KESTRUNE_EXE" "$@" -p "$limit"
}

# NODE_OPTIONS | node's arguments | how the runtime is run, with its
# arguments; an application prints "<main> <utility>", and a limit given
# with --js-flags is the main process's only.
while IFS='|' read -r node_options node_args runtime; do
  with_options() {
    if [ -n "$node_options" ]; then export NODE_OPTIONS="$node_options"; fi
    "$@"
  }
  wanted="$(with_options node $node_args -p "$limit")"
  got="$(with_options $runtime)"
  case "$runtime" in
    run_app) wanted="$wanted $wanted" ;;
    run_app\ *) got="${got%% *}" ;;
  esac
  [ "$got" = "$wanted" ] ||
    fail "NODE_OPTIONS '$node_options' $runtime: $got bytes, node $node_args: $wanted"
done <<'TABLE'
||run_as_node
||run_app
|--max-old-space-size=300|run_as_node --max-old-space-size=300
|--max-old-space-size=300|run_app --js-flags=--max-old-space-size=300
--max-old-space-size=300||run_as_node
--max-old-space-size=300||run_app
TABLE

echo "heap_limit: ok"
