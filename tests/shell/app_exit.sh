# app.exit(code): once the main loop runs, "quit" carries the code, the
# process ends with it, and neither before-quit nor will-quit is emitted;
# before that (top-level code, "ready", which comes just before the loop)
# the process ends at once with the code. Anything but a 32-bit integer is
# code 0.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "app_exit: $*" >&2; exit 1; }

app="$tmp/exit-app"
mkdir -p "$app"
echo '{"name":"exit-app"}' >"$app/package.json"
cat >"$app/index.js" <<'JS'
const { app } = require('kestrune');
const events = [];
for (const name of ['before-quit', 'will-quit']) app.on(name, () => events.push(name));
app.on('quit', (event, code) => console.log(`quit ${code} [${events}]`));
const code = JSON.parse(process.argv[process.argv.length - 1]);
const where = process.argv[process.argv.length - 2];
if (where === 'top') app.exit(code);
app.on('ready', () => {
  if (where === 'ready') app.exit(code);
  if (where === 'later') setTimeout(() => app.exit(code), 20);
});
JS

# where, argument (JSON), expected status, expected "quit" line ("" for none)
cases=(
  "later|3|3|quit 3 []"
  "later|1.5|0|quit 0 []"
  'later|"2"|0|quit 0 []'
  "later|-1|255|quit -1 []"
  "later|null|0|quit 0 []"
  "ready|3|3|"
  "ready|2.5|0|"
  "top|5|5|"
)
for case in "${cases[@]}"; do
  IFS='|' read -r where arg status line <<<"$case"
  set +e
  timeout --kill-after=5 30 "$KESTRUNE_EXE" --user-data-dir="$tmp/user-data" \
    "$app" "$where" "$arg" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  [ "$rc" -eq "$status" ] || { cat "$tmp/err" >&2; fail "$case: exited $rc"; }
  if [ -n "$line" ]; then
    [ "$(cat "$tmp/out")" = "$line" ] || fail "$case: printed '$(cat "$tmp/out")'"
  else
    # Before the loop runs the process simply ends: no "quit" at all.
    [ ! -s "$tmp/out" ] || fail "$case: printed '$(cat "$tmp/out")'"
  fi
done
echo "app_exit: ok"
