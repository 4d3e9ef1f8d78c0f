# Node worker threads of a packed application load its code from the
# archive, in the main process and in a utility process: a worker started
# from a file inside app.vyrk requires a module and an ES module from there
# and reads a file with fs, as does a worker from eval'd code and a worker
# the worker starts; Node's internals stay out of the workers' reach, and
# the main process's workers keep its handling of unhandled rejections.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$KESTRUNE_TEST_TMP"

fail() { echo "vyrk_worker_threads: $*" >&2; exit 1; }

. "$root/tests/shell/support/vyrk-app.sh"
vyrk_app_layout

src="$tmp/src"
mkdir -p "$src/lib" "$src/data"
printf '{"name": "vyrk-worker-threads", "main": "main.js"}\n' >"$src/package.json"
printf 'module.exports = "helper from " + require("path").basename(__dirname);\n' \
  >"$src/lib/helper.js"
printf 'export const answer = 42;\n' >"$src/lib/answer.mjs"
printf 'data in the archive\n' >"$src/data/file.txt"
# Reports what it could reach; with NESTED it first starts itself again
# and reports that worker's answer as well.
cat >"$src/lib/worker.js" <<'JS'
const { parentPort, workerData, Worker } = require('worker_threads');
const fs = require('fs');
const path = require('path');
let internals;
try {
  require('internal/errors');
  internals = 'exposed';
} catch (error) {
  internals = error.code;
}
import('./answer.mjs').then(async ({ answer }) => {
  const report = {
    helper: require('./helper'),
    answer,
    data: fs.readFileSync(path.join(__dirname, '..', 'data', 'file.txt'), 'utf8').trim(),
    inArchive: __filename.includes('app.vyrk'),
    internals,
    workerData,
  };
  if (workerData === 'nested') {
    report.nested = await new Promise((resolve, reject) => {
      new Worker(__filename, { workerData: 'inner' }).once('message', resolve).once('error', reject);
    });
  }
  parentPort.postMessage(report);
});
JS
# Asks for the reports of a worker from a file and of one from eval'd code;
# prints them as one JSON line.
cat >"$src/lib/reports.js" <<'JS'
const { Worker } = require('worker_threads');
const path = require('path');
const report = (worker) => new Promise((resolve, reject) => {
  worker.once('message', resolve).once('error', reject);
});
module.exports = () => Promise.all([
  report(new Worker(path.join(__dirname, 'worker.js'), { workerData: 'nested' })),
  report(new Worker(`
    const { parentPort } = require('worker_threads');
    const file = require('path').join(${JSON.stringify(__dirname)}, '..', 'data', 'file.txt');
    parentPort.postMessage(require('fs').readFileSync(file, 'utf8').trim());
  `, { eval: true })),
]);
JS
cat >"$src/lib/utility.js" <<'JS'
require('./reports')().then((reports) => process.parentPort.postMessage(reports),
  (error) => process.parentPort.postMessage(String(error && error.stack)));
JS
cat >"$src/main.js" <<'JS'
const { app, utilityProcess } = require('kestrune');
const path = require('path');
const { Worker } = require('worker_threads');
const fail = (error) => { console.error(error && error.stack || error); app.exit(1); };
process.on('uncaughtException', fail);
app.whenReady().then(async () => {
  console.log('main ' + JSON.stringify(await require('./lib/reports')()));
  // The main process's workers keep its way with unhandled rejections: a
  // warning, not the end of the worker.
  const rejecting = new Worker(`
    Promise.reject(new Error('not handled'));
    setTimeout(() => require('worker_threads').parentPort.postMessage('still running'), 100);
  `, { eval: true });
  console.log('rejection ' + await new Promise((resolve) => {
    rejecting.once('message', resolve).once('error', (error) => resolve(error.message));
  }));
  const child = utilityProcess.fork(path.join(__dirname, 'lib', 'utility.js'));
  const reports = await new Promise((resolve) => child.once('message', resolve));
  console.log('utility ' + JSON.stringify(reports));
  app.exit(0);
}).catch(fail);
JS

"$root/tools/vyrk-pack" "$src" "$archive"

run_vyrk_app
inner='{"helper":"helper from lib","answer":42,"data":"data in the archive","inArchive":true,"internals":"MODULE_NOT_FOUND","workerData":"inner"}'
reports="[{\"helper\":\"helper from lib\",\"answer\":42,\"data\":\"data in the archive\",\"inArchive\":true,\"internals\":\"MODULE_NOT_FOUND\",\"workerData\":\"nested\",\"nested\":$inner},\"data in the archive\"]"
expected="main $reports
rejection still running
utility $reports"
[ "$actual" = "$expected" ] ||
  fail "packed application printed:
$actual
expected:
$expected
stderr: $(cat "$tmp/err")"

echo "vyrk_worker_threads: ok"
