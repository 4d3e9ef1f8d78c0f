# The UI stack and NSS load with their first use: a process run as Node
# maps none of them, the browser process maps GTK once its toolkit starts.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$KESTRUNE_TEST_USER_DATA"
fail() { echo "lazy_ui_libs: $*" >&2; exit 1; }

# Prints the names of the UI and NSS libraries mapped into the process.
mapped='const names = new Set();
for (const line of require("fs").readFileSync("/proc/self/maps", "utf8").split("\n")) {
  const m = /\/(lib(?:gtk-3|gdk-3|cairo|pango-1\.0|gdk_pixbuf-2\.0|X11|nss3|nspr4)\.so[^\/]*)$/.exec(line);
  if (m) names.add(m[1].replace(/\.so.*/, ""));
}
const mappedNames = [...names].sort().join(",") || "none";'

set +e
out="$(KESTRUNE_RUN_AS_NODE=1 "$KESTRUNE_EXE" -e "$mapped console.log(mappedNames)" 2>"$tmp/err")"
rc=$?
set -e
[ "$rc" -eq 0 ] && [ "$out" = "none" ] ||
  fail "run as Node: exit $rc, mapped '$out', expected 'none'; stderr: $(cat "$tmp/err")"

cat >"$tmp/main.js" <<EOF
const { app } = require('kestrune');
app.whenReady().then(() => {
  $mapped
  require('fs').writeSync(1, mappedNames.split(',').includes('libgtk-3') + '\n');
  app.exit(0);
});
EOF
set +e
out="$(timeout 60 "$KESTRUNE_EXE" --user-data-dir="$data" "$tmp/main.js" 2>"$tmp/err" | grep -v '^\[')"
rc=$?
set -e
[ "$rc" -eq 0 ] && [ "$out" = "true" ] ||
  fail "browser: exit $rc, printed '$out', expected 'true'; stderr: $(cat "$tmp/err")"

echo "lazy_ui_libs: ok"
