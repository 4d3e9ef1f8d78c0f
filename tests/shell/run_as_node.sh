# Run-as-Node mode: the executable as a plain Node interpreter, its refused
# switches, the fuses that govern it, and forked children.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
fuses="$root/tools/fuses"
tmp="$KESTRUNE_TEST_TMP"
ulimit -c 0

fail() { echo "run_as_node: $*" >&2; exit 1; }

# Runs the executable (or $EXE) as Node with the given arguments and standard
# input from $IN (default /dev/null); sets rc, out and err.
run() {
  set +e
  KESTRUNE_RUN_AS_NODE="${RUN_AS_NODE-1}" "${EXE:-$KESTRUNE_EXE}" "$@" \
    <"${IN:-/dev/null}" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  out="$(cat "$tmp/out")"
  err="$(cat "$tmp/err")"
}

version="$(sed -n 's/^#define KESTRUNE_VERSION_STRING "\(.*\)"$/\1/p' \
  "$root/shell/common/kestrune_version.h")"
[ -n "$version" ] || fail "cannot read the framework version"

printf 'console.log(JSON.stringify(process.argv.slice(2)))\n' >"$tmp/args.js"
printf 'console.log("from stdin", 6 * 7)\n' >"$tmp/stdin.js"
printf 'function inner() { throw new Error("uncaught here"); }\ninner();\n' \
  >"$tmp/throw.js"

# Each row: expected exit code | expected stdout | stdin file | arguments
# (arguments separated by '|').
cases=(
  "0|$version|/dev/null|-p|process.versions.kestrune"
  "0|4|/dev/null|-e|console.log(2 + 2)"
  "0|[\"a\",\"b c\"]|/dev/null|$tmp/args.js|a|b c"
  "0|from stdin 42|$tmp/stdin.js"
  "3||/dev/null|-e|process.exitCode = 3"
  "4||/dev/null|-e|process.exit(4); console.log('not reached')"
  "0|object function|/dev/null|-p|typeof process.crashReporter + ' ' + typeof process.crash"
  "0|after|/dev/null|-e|setTimeout(() => console.log('after'), 1)"
)
for row in "${cases[@]}"; do
  IFS='|' read -r -a f <<<"$row"
  want_rc="${f[0]}" want_out="${f[1]}"
  IN="${f[2]}" run "${f[@]:3}"
  [ "$rc" -eq "$want_rc" ] || { echo "$err" >&2; fail "${f[*]:3}: exit $rc, want $want_rc"; }
  [ "$out" = "$want_out" ] || fail "${f[*]:3}: stdout '$out', want '$want_out'"
done

# An uncaught exception ends with 1 and its stack on standard error.
run "$tmp/throw.js"
[ "$rc" -eq 1 ] || fail "an uncaught exception exited $rc"
grep -qF "Error: uncaught here" <<<"$err" || fail "no error message on stderr"
grep -qF "at inner" <<<"$err" || fail "no stack on stderr"

# Refused switches, before or after the script, with or without a value.
refusal() { echo "The Node.js cli flag $1 is not supported in Kestrune"; }
for args in "--enable-fips $tmp/args.js" "--force-fips $tmp/args.js" \
  "--use-bundled-ca $tmp/args.js" "--use-openssl-ca $tmp/args.js" \
  "$tmp/args.js --openssl-config=/x" "--use_openssl_ca $tmp/args.js"; do
  # shellcheck disable=SC2086
  run $args
  # The log names the switch as given, without its value.
  name="${args%% *}"
  [ "${name#--}" = "$name" ] && name="--openssl-config"
  [ "$rc" -eq 9 ] || fail "$args: exit $rc, want 9"
  grep -qF "$(refusal "$name")" <<<"$err" || fail "$args: no refusal: $err"
  [ -z "$out" ] || fail "$args: the script ran"
done
# A longer name is Node's business: Node rejects it itself (with its own
# "bad option" message), the framework does not.
run --openssl-configx "$tmp/args.js"
! grep -qF "not supported in Kestrune" <<<"$err" || fail "--openssl-configx was refused"
grep -qF "bad option: --openssl-configx" <<<"$err" || fail "--openssl-configx: $err"
# Node's own early return keeps Node's exit code (9 for a bad option).
[ "$rc" -eq 9 ] && [ -z "$out" ] || fail "--openssl-configx: exit $rc, stdout '$out'"
# Node's early return without an error: --version prints Node's version.
run -p process.version
node_version="$out"
run --version
[ "$rc" -eq 0 ] && [ "$out" = "$node_version" ] || fail "--version: exit $rc, '$out', want '$node_version'"
# NODE_OPTIONS gets the same refusal in this mode; other entries reach Node.
NODE_OPTIONS="--openssl-config=/x" run -e 'console.log(1)'
[ "$rc" -eq 9 ] || fail "NODE_OPTIONS=--openssl-config: exit $rc"
grep -qF "The NODE_OPTION --openssl-config is not supported in Kestrune" <<<"$err" ||
  fail "NODE_OPTIONS refusal: $err"
NODE_OPTIONS="--max-old-space-size=100 --no-deprecation" run -p 'process.noDeprecation'
[ "$rc" -eq 0 ] && [ "$out" = true ] || fail "NODE_OPTIONS did not reach Node: $rc $out $err"

# The run-as-Node fuse off: KESTRUNE_RUN_AS_NODE is ignored; the content
# road starts (a utility process exits 0 at once).
cp "$KESTRUNE_EXE" "$tmp/no-node"
"$fuses" "$tmp/no-node" 0=0 >/dev/null
EXE="$tmp/no-node" run --type=utility -p 'process.versions.kestrune'
[ "$rc" -eq 0 ] && [ -z "$out" ] || fail "fuse off: exit $rc, stdout '$out'"
# An empty value takes the content road too.
RUN_AS_NODE= run --type=utility -p 'process.versions.kestrune'
[ "$rc" -eq 0 ] && [ -z "$out" ] || fail "empty KESTRUNE_RUN_AS_NODE: exit $rc, stdout '$out'"
# The NODE_OPTIONS fuse off: scripts do not see the variable.
cp "$KESTRUNE_EXE" "$tmp/no-options"
"$fuses" "$tmp/no-options" 2=0 >/dev/null
NODE_OPTIONS="--no-deprecation" EXE="$tmp/no-options" run -p 'String(process.env.NODE_OPTIONS) + " " + process.noDeprecation'
[ "$rc" -eq 0 ] && [ "$out" = "undefined undefined" ] || fail "NODE_OPTIONS fuse off: $rc '$out' $err"

# A crash-handler hand-over that does not come from the parent is ignored,
# and neither variable reaches the script.
CRASHDUMP_SIGNAL_FD=1 CRASHPAD_HANDLER_PID=1 run -p \
  '[process.env.CRASHDUMP_SIGNAL_FD, process.env.CRASHPAD_HANDLER_PID].join()'
[ "$rc" -eq 0 ] && [ "$out" = "," ] || fail "crash variables: $rc '$out' $err"

# child_process.fork from a run-as-Node script starts a Node child that
# talks back over the IPC channel.
cat >"$tmp/fork.js" <<'JS'
const { fork } = require('child_process');
if (process.argv[2] === 'child') {
  process.once('message', (m) => {
    process.send({ echo: m, runAsNode: process.env.KESTRUNE_RUN_AS_NODE });
    process.disconnect();
  });
} else {
  const child = fork(__filename, ['child']);
  child.once('message', (m) => console.log(JSON.stringify(m)));
  child.once('exit', (code) => console.log('child exit', code));
  child.send('ping');
}
JS
run "$tmp/fork.js"
[ "$rc" -eq 0 ] || { echo "$err" >&2; fail "fork: exit $rc"; }
[ "$out" = $'{"echo":"ping","runAsNode":"1"}\nchild exit 0' ] || fail "fork: '$out'"

# A child given an environment of its own still runs as Node, whether the
# script reaches fork through require or through an ES-module import (the
# framework patches child_process only when it first loads). A child that
# missed the patch would start the framework's browser and never answer.
cat >"$tmp/fork-env.js" <<'JS'
const { fork } = require('child_process');
if (process.argv[2] === 'child') {
  process.send([process.env.KESTRUNE_RUN_AS_NODE, process.env.X]);
  process.disconnect();
} else {
  fork(__filename, ['child'], { env: { X: 'cjs' } })
    .once('message', (m) => console.log(JSON.stringify(m)));
}
JS
cat >"$tmp/fork-env.mjs" <<'JS'
import { fork } from 'node:child_process';
import cp from 'child_process';
import { fileURLToPath } from 'node:url';
if (process.argv[2] === 'child') {
  process.send([process.env.KESTRUNE_RUN_AS_NODE, process.env.X, fork === cp.fork]);
  process.disconnect();
} else {
  fork(fileURLToPath(import.meta.url), ['child'], { env: { X: 'esm' } })
    .once('message', (m) => console.log(JSON.stringify(m)));
}
JS
for row in 'fork-env.js|["1","cjs"]' 'fork-env.mjs|["1","esm",true]'; do
  script="${row%%|*}" want="${row#*|}"
  EXE="$(command -v timeout)" run 30 "$KESTRUNE_EXE" "$tmp/$script"
  [ "$rc" -eq 0 ] && [ "$out" = "$want" ] || fail "$script: exit $rc, '$out', want '$want': $err"
done

# From the browser, whose own environment does not ask for Node, every kind
# of module path that fork takes (string, file URL, Buffer) starts a plain
# Node child; a child that missed it would start as a second application.
cat >"$tmp/fork-child.js" <<'JS'
process.send(`${process.env.KESTRUNE_RUN_AS_NODE} ${typeof process.type}`);
process.disconnect();
JS
cat >"$tmp/fork-paths.js" <<'JS'
const { app } = require('kestrune');
const { fork } = require('child_process');
const { pathToFileURL } = require('url');
const file = require('path').join(__dirname, 'fork-child.js');
const paths = { string: file, url: pathToFileURL(file), buffer: Buffer.from(file) };
const seen = [];
for (const [kind, modulePath] of Object.entries(paths)) {
  fork(modulePath).once('message', (m) => {
    seen.push(`${kind}: ${m}`);
    if (seen.length === 3) {
      console.log(seen.sort().join('\n'));
      app.quit();
    }
  });
}
JS
RUN_AS_NODE= EXE="$(command -v timeout)" run 60 "$KESTRUNE_EXE" --user-data-dir="$KESTRUNE_TEST_USER_DATA" "$tmp/fork-paths.js"
want=$'buffer: 1 undefined\nstring: 1 undefined\nurl: 1 undefined'
[ "$rc" -eq 0 ] && [ "$out" = "$want" ] || fail "fork from the browser: exit $rc, '$out', want '$want': $err"

echo "run_as_node: ok"
