# Without a display (a terminal over SSH, a CI job): everything that needs
# one throws an Error that names the missing display and the application
# goes on; the error box writes to standard error, the modules that need no
# display keep working, and the default application says what is missing
# and exits 1.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$KESTRUNE_TEST_USER_DATA"
fail() { echo "no_display: $*" >&2; exit 1; }

app="$tmp/app"
mkdir -p "$app"
printf '{"name": "no-display", "main": "main.js"}\n' >"$app/package.json"
cat >"$app/child.js" <<'JS'
process.parentPort.on('message', (event) => {
  process.parentPort.postMessage(event.data + 1);
});
JS
cat >"$app/main.js" <<'JS'
const assert = require('node:assert');
const path = require('node:path');
const k = require('kestrune');
const { app } = k;

const missing = 'no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)';

// [what, call, the message's start]; a call that returns a promise must
// reject with it.
const needsDisplay = [
  ['BaseWindow', () => new k.BaseWindow({ show: false }), 'Cannot create BaseWindow'],
  ['BrowserWindow', () => new k.BrowserWindow({ show: false }), 'Cannot create BrowserWindow'],
  ['View', () => new k.View(), 'Cannot create View'],
  ['WebContentsView', () => new k.WebContentsView({}), 'Cannot create WebContentsView'],
  ['ImageView', () => new k.ImageView(), 'Cannot create ImageView'],
  ['BrowserView', () => new k.BrowserView(), 'Cannot create BrowserView'],
  ['Menu#popup', () => k.Menu.buildFromTemplate([{ label: 'a' }]).popup(), 'Cannot open Menu'],
  ['showMessageBoxSync', () => k.dialog.showMessageBoxSync({ message: 'm' }), 'Cannot show a message box'],
  ['showMessageBox', () => k.dialog.showMessageBox({ message: 'm' }), 'Cannot show a message box'],
  ['showOpenDialogSync', () => k.dialog.showOpenDialogSync({}), 'Cannot show an open dialog'],
  ['showOpenDialog', () => k.dialog.showOpenDialog({}), 'Cannot show an open dialog'],
  ['showSaveDialogSync', () => k.dialog.showSaveDialogSync({}), 'Cannot show a save dialog'],
  ['showSaveDialog', () => k.dialog.showSaveDialog({}), 'Cannot show a save dialog'],
];

async function errorOf(call) {
  try {
    await call();
  } catch (error) {
    return error;
  }
  return null;
}

app.whenReady().then(async () => {
  for (const [what, call, start] of needsDisplay) {
    const error = await errorOf(call);
    assert.ok(error instanceof Error, `${what}: no Error (${error})`);
    assert.strictEqual(error.message, `${start}: ${missing}`, what);
  }
  // The windows that could not be made are not left behind.
  assert.strictEqual(k.BaseWindow.getAllWindows().length, 0);

  k.dialog.showErrorBox('Box title', 'Box content');

  // What needs no display.
  assert.strictEqual(app.getPath('userData'), process.env.USER_DATA);
  const image = k.nativeImage.createFromBuffer(Buffer.alloc(4 * 4 * 4, 255), { width: 4, height: 4 });
  assert.deepStrictEqual(image.getSize(), { width: 4, height: 4 });
  // The clipboard is the display's: writes go nowhere and reads are empty.
  k.clipboard.writeText('lost');
  assert.strictEqual(k.clipboard.readText(), '');
  assert.deepStrictEqual(k.clipboard.availableFormats(), []);
  // The screen answers with one empty display.
  const primary = k.screen.getPrimaryDisplay();
  assert.deepStrictEqual(primary.bounds, { x: 0, y: 0, width: 0, height: 0 });
  assert.deepStrictEqual(k.screen.getAllDisplays().map((d) => d.id), [primary.id]);
  assert.strictEqual(typeof k.safeStorage.isEncryptionAvailable(), 'boolean');
  assert.strictEqual(typeof k.nativeTheme.shouldUseDarkColors, 'boolean');

  const child = k.utilityProcess.fork(path.join(__dirname, 'child.js'));
  const answer = await new Promise((resolve) => {
    child.once('message', resolve);
    child.postMessage(41);
  });
  assert.strictEqual(answer, 42);
  child.kill();

  setTimeout(() => {
    console.log('timer answered');
    app.quit();
  }, 10);
}).catch((error) => {
  console.error(error);
  app.exit(1);
});
JS

set +e
env -u DISPLAY -u WAYLAND_DISPLAY USER_DATA="$data" \
  timeout --kill-after=5 60 "$KESTRUNE_EXE" --user-data-dir="$data" "$app" \
  >"$tmp/out" 2>"$tmp/err"
rc=$?
set -e
if [ "$rc" -ne 0 ] || ! grep -qx "timer answered" "$tmp/out"; then
  cat "$tmp/err" >&2
  fail "application: exit $rc, output '$(tr '\n' ' ' <"$tmp/out")'; wanted exit 0 and 'timer answered'"
fi
grep -q "Box title" "$tmp/err" && grep -q "Box content" "$tmp/err" ||
  fail "the error box did not reach standard error: $(cat "$tmp/err")"

# A display number nobody serves, for the display that cannot be opened.
n=4000
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done

# The default application: one line saying what is missing, exit 1.
# variables | the line wanted on standard error
while IFS='|' read -r variables wanted; do
  set +e
  env -u DISPLAY -u WAYLAND_DISPLAY ${variables//@N@/$n} \
    timeout --kill-after=5 60 "$KESTRUNE_EXE" --user-data-dir="$tmp/default-data" \
    >"$tmp/out" 2>"$tmp/err"
  rc=$?
  set -e
  wanted="${wanted//@N@/$n}"
  got="$(grep -v '^\[' "$tmp/err" || true)"
  if [ "$rc" -ne 1 ] || [ "$got" != "$wanted" ] || [ -s "$tmp/out" ]; then
    fail "default application with '$variables': exit $rc, stderr '$got', stdout '$(cat "$tmp/out")'; wanted exit 1 and '$wanted' only"
  fi
done <<'TABLE'
|Error: Cannot create BrowserWindow: no display is available (neither DISPLAY nor WAYLAND_DISPLAY is set)
DISPLAY=:@N@|Error: Cannot create BrowserWindow: the display cannot be opened (DISPLAY=:@N@)
TABLE

echo "no_display: ok"
