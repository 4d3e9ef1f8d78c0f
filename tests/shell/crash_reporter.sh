# crashReporter end to end: a main process that crashes after start() leaves
# a dump carrying its annotations and crash keys in the user data's
# "Crashpad" directory; the next start with uploading on posts it to the
# given server and lists it among the uploaded reports.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$tmp/crash-data"
dumps="$data/Crashpad"
ulimit -c 0

fail() { echo "crash_reporter: $*" >&2; exit 1; }

mkdir -p "$tmp/crasher" "$tmp/uploader"
echo '{"name":"crasher","version":"1.0.0"}' >"$tmp/crasher/package.json"
cat >"$tmp/crasher/index.js" <<'JS'
const { crashReporter } = require('kestrune');
crashReporter.start({
  uploadToServer: false,
  companyName: 'Acme',
  globalExtra: { _version: '9.9.9' },
  extra: { marker: 'from start' },
});
crashReporter.addExtraParameter('added', 'after start');
process.crash();
JS

set +e
"$KESTRUNE_EXE" --user-data-dir="$data" "$tmp/crasher" >"$tmp/out" 2>"$tmp/err"
rc=$?
set -e
[ "$rc" -gt 128 ] || { cat "$tmp/err" >&2; fail "process.crash() exited $rc, want a signal"; }

shopt -s nullglob
pending=("$dumps"/pending/*.dmp)
[ "${#pending[@]}" -eq 1 ] || fail "want one pending dump, found ${#pending[@]}: $(ls -R "$dumps" 2>&1)"
dump="${pending[0]}"
id="$(basename "$dump" .dmp)"
grep -qx "process-type browser" "$dump" || fail "dump lacks the browser process type"
# globalExtra overrides the application's version.
grep -qx "annotation _version 9.9.9" "$dump" || fail "dump lacks _version 9.9.9"
grep -qx "annotation _productName crasher" "$dump" || fail "dump lacks _productName"
grep -qx "annotation _companyName Acme" "$dump" || fail "dump lacks _companyName"
grep -q "^crash-key marker [0-9]* from%20start$" "$dump" || fail "dump lacks the start() extra"
grep -q "^crash-key added [0-9]* after%20start$" "$dump" || fail "dump lacks the added parameter"

echo '{"name":"uploader"}' >"$tmp/uploader/package.json"
cat >"$tmp/uploader/index.js" <<'JS'
const assert = require('node:assert');
const path = require('node:path');
const { app, crashReporter } = require('kestrune');
const { check, failNow } = require(path.join(process.env.SUPPORT_DIR, 'check'));
const { createCrashServer } = require(path.join(process.env.SUPPORT_DIR, 'crash-server'));

const dumpId = process.env.DUMP_ID;
const reportId = 'report-7f3a';
const { server, posts } = createCrashServer(() => reportId);

function waitForUpload(deadline) {
  const reports = crashReporter.getUploadedReports();
  const uploaded = reports.find((r) => r.id === reportId);
  if (!uploaded) {
    if (Date.now() > deadline) failNow(new Error(`no upload: ${JSON.stringify(reports)}`));
    setTimeout(check(() => waitForUpload(deadline)), 50);
    return;
  }
  const received = posts[0];
  assert.ok(received, 'listed as uploaded but the server saw nothing');
  assert.strictEqual(received.method, 'POST');
  assert.strictEqual(received.url, '/crash?app=1');
  assert.ok(received.body.includes('name="upload_file_minidump"'));
  assert.ok(received.body.includes(`id ${dumpId}`), 'the posted dump is another one');
  assert.ok(received.body.includes('9.9.9'));
  assert.ok(uploaded.date instanceof Date);
  assert.ok(Math.abs(uploaded.date.getTime() - Date.now()) < 24 * 3600 * 1000);
  assert.deepStrictEqual(crashReporter.getLastCrashReport(), uploaded);
  server.close();
  console.log('UPLOADED');
  app.quit();
}

server.listen(0, '127.0.0.1', check(() => {
  const { port } = server.address();
  crashReporter.start({ submitURL: `http://127.0.0.1:${port}/crash?app=1` });
  assert.strictEqual(crashReporter.getUploadToServer(), true);
  // The hang guard is generous; the test runner's limit is the real one.
  waitForUpload(Date.now() + 60000);
}));
JS

root="$(cd "$(dirname "$0")/../.." && pwd)"
set +e
SUPPORT_DIR="$root/tests/apps/support" DUMP_ID="$id" \
  "$KESTRUNE_EXE" --user-data-dir="$data" "$tmp/uploader" >"$tmp/out" 2>"$tmp/err"
rc=$?
set -e
[ "$rc" -eq 0 ] || { cat "$tmp/err" >&2; fail "the uploading start exited $rc"; }
grep -qx UPLOADED "$tmp/out" || fail "no upload reported: $(cat "$tmp/out" "$tmp/err")"
[ -f "$dumps/completed/$id.dmp" ] || fail "the uploaded dump is not in completed/"
[ ! -e "$dump" ] || fail "the uploaded dump is still pending"
grep -q ",report-7f3a,$id\$" "$dumps/uploads.log" || fail "uploads.log lacks the upload"
echo "crash_reporter: ok"
