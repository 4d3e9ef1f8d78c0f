# Window menus go to the desktop's global menu bar when an application-menu
# registrar is on the session bus: a fake registrar on a bus of this test's
# own receives the window's menu path, reads the exported items with their
# shortcuts and sends "clicked" events, of which only those of items that
# exist, are enabled and are visible run. Then, with no registrar, one that
# starts after the window got its menu takes the menu out of the window,
# and when it stops the menu comes back: its name is watched, not asked
# about once.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
fail() { echo "global_menu: $*" >&2; exit 1; }

if [ "${GLOBAL_MENU_INNER:-}" != 1 ]; then
  export GLOBAL_MENU_INNER=1
  exec dbus-run-session -- "$(dirname "$0")/../support/private-display" \
    bash "$0"
fi

registrar="$(dirname "$KESTRUNE_EXE")/kestrune_fake_registrar"
"$registrar" --ready "$tmp/ready" Disabled Hidden Missing Print \
  >"$tmp/registrar" 2>&1 &
registrar_pid=$!
trap 'kill $registrar_pid 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  [ -e "$tmp/ready" ] && break
  sleep 0.05
done
[ -e "$tmp/ready" ] || fail "the registrar did not start: $(cat "$tmp/registrar")"

mkdir -p "$tmp/app"
echo '{ "name": "global-menu", "main": "main.js" }' >"$tmp/app/package.json"
cat >"$tmp/app/main.js" <<'EOF_APP'
const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const { app, Menu, BaseWindow } = require('kestrune');
const fail = (error) => { console.error(error.stack || error); process.reallyExit(1); };
process.on('uncaughtException', fail);
const clicks = [];
// The registrar's clicks and the window's accelerator come in any order.
function clicked(name) {
  clicks.push(name);
  if (!clicks.includes('save') || !clicks.includes('print')) return;
  try {
    assert.deepStrictEqual([...clicks].sort(), ['print', 'save']);
    win.setMenu(null);
    console.log('clicks ok');
    app.quit();
  } catch (error) { fail(error); }
}
let win;
app.whenReady().then(async () => {
  // The registrar is looked for without waiting, when the browser starts.
  await new Promise((resolve) => setTimeout(resolve, 500));
  Menu.setApplicationMenu(Menu.buildFromTemplate([
    { label: '&File', submenu: [
      { label: 'Save As', accelerator: 'Ctrl+Shift+S', click: () => clicked('save') },
      { label: 'Disabled', enabled: false, click: () => clicked('disabled') },
      { label: 'Hidden', visible: false, click: () => clicked('hidden') },
      { type: 'separator' },
      { label: 'Check', type: 'checkbox', checked: true },
      { label: 'Print', accelerator: 'F5', click: () => clicked('print') },
    ] },
  ]));
  win = new BaseWindow({ width: 300, height: 200 });
  // The menu is not drawn in the window.
  assert.strictEqual(win.isMenuBarVisible(), false);
  // Its accelerators still work in the window.
  for (let i = 0; i < 100 && !(win.isVisible() && win.isFocused()); i++) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  execFileSync('xdotool', ['key', 'ctrl+shift+s']);
});
EOF_APP

# Runs the application in directory $1 (its output in $tmp/out, $tmp/err).
run_app() {
  set +e
  timeout --kill-after=5 60 "$KESTRUNE_EXE" --user-data-dir="$tmp/user-data-$(basename "$1")" \
    "$1" >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  [ "$rc" -eq 0 ] || fail "the application exited $rc: $(cat "$tmp/out" "$tmp/err")"
}
run_app "$tmp/app"
sleep 0.3
grep -q '^clicks ok$' "$tmp/out" || fail "no clicks: $(cat "$tmp/out")"

out="$(cat "$tmp/registrar")"
expect() {
  grep -qF -- "$1" <<<"$out" || fail "registrar output lacks \"$1\": $out"
}
# The window registers under its X11 id, in upper-case hexadecimal.
window="$(sed -n 's/^registered \([0-9A-F]*\) .*/\1/p' <<<"$out" | head -1)"
[ -n "$window" ] || fail "no window was registered: $out"
expect "registered $window /com/canonical/menu/$window"
expect "children-display='submenu' label='_File'"
expect "shortcut=[['Control', 'Shift', 's']] label='Save As'"
expect "enabled=false label='Disabled'"
expect "visible=false label='Hidden'"
expect "type='separator'"
expect "toggle-state=1 toggle-type='checkmark' label='Check'"
# A function key has no character: no shortcut is exported at all.
grep -E "^ +[0-9]+ label='Print'$" <<<"$out" >/dev/null ||
  fail "Print is exported with more than its label: $out"
expect "clicked Print"
# Removing the menu takes the window off the registrar.
expect "unregistered $window"

kill $registrar_pid
wait $registrar_pid 2>/dev/null || true
export FAKE_REGISTRAR="$registrar"
mkdir -p "$tmp/later"
echo '{ "name": "global-menu-later", "main": "main.js" }' >"$tmp/later/package.json"
cat >"$tmp/later/main.js" <<'EOF_APP'
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { app, Menu, BaseWindow } = require('kestrune');
const fail = (error) => { console.error(error.stack || error); process.reallyExit(1); };
process.on('uncaughtException', fail);
process.on('unhandledRejection', fail);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(predicate, what) {
  for (let i = 0; i < 300; i++) {
    if (predicate()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}
app.on('window-all-closed', () => {});
app.whenReady().then(async () => {
  // The bus's first answer: no registrar.
  await sleep(500);
  const win = new BaseWindow({ width: 300, height: 200 });
  win.setMenu(Menu.buildFromTemplate([{ label: '&File', submenu: [{ label: 'Save' }] }]));
  assert.strictEqual(win.isMenuBarVisible(), true);

  const ready = path.join(process.env.KESTRUNE_TEST_TMP, 'later-ready');
  const out = fs.openSync(path.join(process.env.KESTRUNE_TEST_TMP, 'later-registrar'), 'w');
  const registrar = spawn(process.env.FAKE_REGISTRAR, ['--ready', ready],
    { stdio: ['ignore', out, out] });
  await until(() => !win.isMenuBarVisible(), 'the menu to leave the window');
  assert.ok(fs.existsSync(ready));
  // A window made now exports its menu at once.
  const second = new BaseWindow({ width: 300, height: 200 });
  second.setMenu(Menu.buildFromTemplate([{ label: '&Edit', submenu: [{ label: 'Copy' }] }]));
  assert.strictEqual(second.isMenuBarVisible(), false);

  // The registration is a call of its own: the registrar must have had it
  // before it goes.
  const heard = path.join(process.env.KESTRUNE_TEST_TMP, 'later-registrar');
  await until(() => (fs.readFileSync(heard, 'utf8').match(/^registered /gm) || []).length >= 2,
    'the registrar to hear of both windows');
  registrar.kill('SIGTERM');
  await until(() => win.isMenuBarVisible() && second.isMenuBarVisible(),
    'the menus to come back into the windows');
  console.log('moves ok');
  app.quit();
});
EOF_APP

run_app "$tmp/later"
grep -q '^moves ok$' "$tmp/out" || fail "no moves: $(cat "$tmp/out")"
# The registrar heard of the window once it came.
grep -q '^registered ' "$tmp/later-registrar" ||
  fail "no window was registered: $(cat "$tmp/later-registrar")"
echo "global_menu: ok"
