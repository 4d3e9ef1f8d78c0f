# The display backend asked for by hint, when no Wayland is around: the
# browser falls back to X11, says why, and starts.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$KESTRUNE_TEST_USER_DATA"
fail() { echo "display_backend: $*" >&2; exit 1; }

cat >"$tmp/quit.js" <<'JS'
const { app } = require('kestrune');
app.on('ready', () => app.quit());
JS

not_session='This is not a Wayland session.  Falling back to X11. If you need to run Chrome on Wayland using some embedded compositor, e. g., Weston, please specify Wayland as your preferred Ozone platform, or use --ozone-platform=wayland.'
no_server='No Wayland server is available. Falling back to X11.'

# No session type, no compositor socket anywhere.
mkdir -p "$tmp/runtime"
unset XDG_SESSION_TYPE WAYLAND_DISPLAY KESTRUNE_OZONE_PLATFORM_HINT
export XDG_RUNTIME_DIR="$tmp/runtime"

# name | environment hint | switches | warning wanted (empty: none)
while IFS='|' read -r name env_hint switches wanted; do
  set +e
  # shellcheck disable=SC2086
  KESTRUNE_OZONE_PLATFORM_HINT="$env_hint" "$KESTRUNE_EXE" \
    --enable-logging=stderr --user-data-dir="$data" $switches "$tmp/quit.js" \
    >/dev/null 2>"$tmp/err"
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "$name: exit $rc"; }
  warnings="$(grep -F 'kestrune_browser_main_parts_linux' "$tmp/err" | sed 's/^\[[^]]*\] //' || true)"
  expected=""
  [ -z "$wanted" ] || expected="${!wanted}"
  [ "$warnings" = "$expected" ] ||
    fail "$name: warnings '$warnings'; wanted '$expected'"
done <<'TABLE'
auto without a session type||--ozone-platform-hint=auto|not_session
auto from the environment|auto||not_session
wayland without a server||--ozone-platform-hint=wayland|no_server
x11 says nothing||--ozone-platform-hint=x11|
an explicit platform wins over the hint||--ozone-platform=x11 --ozone-platform-hint=auto|
TABLE

echo "display_backend: ok"
