# Checks the environment every launched test gets: a fresh home and
# user-data directory, a display with a window manager, and a session bus.
set -euo pipefail

fail() { echo "harness: $*" >&2; exit 1; }

[ -d "$HOME" ] || fail "no home directory"
[ -z "$(ls -A "$HOME")" ] || fail "home directory is not fresh"
[ -d "$KESTRUNE_TEST_USER_DATA" ] || fail "no user-data directory"
[ -z "$(ls -A "$KESTRUNE_TEST_USER_DATA")" ] || fail "user-data directory is not fresh"
case "$HOME" in "$KESTRUNE_TEST_TMP"/*) ;; *) fail "home is not under the test's own directory" ;; esac

if [ "$(id -u)" -eq 0 ]; then
  [ "${KESTRUNE_DISABLE_SANDBOX:-}" = 1 ] || fail "running as root without KESTRUNE_DISABLE_SANDBOX"
fi

[ -n "${DISPLAY:-}" ] || fail "no DISPLAY"
xdotool getdisplaygeometry >/dev/null || fail "display $DISPLAY does not answer"
# openbox sets the EWMH supporting-window property once it manages the screen.
for _ in $(seq 1 50); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    wm=1
    break
  fi
  sleep 0.1
done
[ "${wm:-0}" = 1 ] || fail "no window manager on $DISPLAY"

[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no session bus"
dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
  org.freedesktop.DBus.GetId >/dev/null || fail "session bus does not answer"

echo "require('kestrune').app.exit(0);" >"$KESTRUNE_TEST_TMP/starts.js"
"$KESTRUNE_EXE" "$KESTRUNE_TEST_TMP/starts.js" >/dev/null || fail "the executable does not start"
echo "harness: ok"
