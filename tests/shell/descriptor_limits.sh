# Message channels and utility processes under a low limit of open
# descriptors, as desktop sessions often set: closed ports give their
# descriptors back at once, so an application can create and close
# channels for as long as it likes; running out gives an error from the
# channel's constructor instead of ports that silently drop every message,
# and a fork that finds none left starts no child (no pid, no events)
# instead of ending the browser. Closing channels makes room again.
set -euo pipefail
tmp="$KESTRUNE_TEST_TMP"
data="$KESTRUNE_TEST_USER_DATA"
fail() { echo "descriptor_limits: $*" >&2; exit 1; }

app="$tmp/app"
mkdir -p "$app"
printf '{"name": "descriptor-limits", "main": "main.js"}\n' \
  >"$app/package.json"
cat >"$app/child.js" <<'JS'
process.parentPort.postMessage('up');
process.exit(4);
JS
cat >"$app/main.js" <<'JS'
const { app, MessageChannelMain, utilityProcess } = require('kestrune');
const fs = require('fs');
const path = require('path');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const log = (line) => fs.writeSync(1, line + '\n');
process.on('uncaughtException', (error) => {
  console.error(error && error.stack || error);
  process.reallyExit(1);
});

// Resolves with the data of the first message over a fresh channel, or
// "lost" when none arrives.
function roundTrip(channel) {
  channel.port2.start();
  const got = new Promise((resolve) => {
    channel.port2.once('message', (event) => resolve(event.data));
    setTimeout(() => resolve('lost'), 2000);
  });
  channel.port1.postMessage('carried');
  return got;
}

app.whenReady().then(async () => {
  // Far more channels than the limit allows at once, all kept referenced,
  // so that no collection can give their descriptors back.
  const kept = [];
  let peerClosings = [];
  for (let i = 0; i < 3000; i++) {
    const channel = new MessageChannelMain();
    // Ends closed either way: by the script, or by the peer going.
    if (i % 2) {
      channel.port1.close();
      channel.port2.close();
    } else {
      channel.port2.start();
      peerClosings.push(
        new Promise((resolve) => channel.port2.once('close', resolve)));
      channel.port1.close();
    }
    kept.push(channel);
    if (peerClosings.length === 50) {
      await Promise.all(peerClosings);
      peerClosings = [];
    }
  }
  await Promise.all(peerClosings);
  log('after closing: ' + await roundTrip(new MessageChannelMain()));

  const open = [];
  let error = null;
  try {
    for (;;) open.push(new MessageChannelMain());
  } catch (e) {
    error = e;
  }
  log(`exhausted: ${error.constructor.name}: ${error.message}`);
  const childPath = path.join(__dirname, 'child.js');
  for (const stdio of ['pipe', 'ignore']) {
    const child = utilityProcess.fork(childPath, [], { stdio });
    const events = [];
    for (const name of ['spawn', 'message', 'exit']) {
      child.on(name, () => events.push(name));
    }
    await sleep(500);
    log(`fork with stdio ${stdio}: pid ${child.pid}, events [${events}]`);
  }
  for (const channel of open.splice(0, 20)) {
    channel.port1.close();
    channel.port2.close();
  }
  log('after making room: ' + await roundTrip(new MessageChannelMain()));
  const child = utilityProcess.fork(childPath);
  const [reply, code] = await Promise.all([
    new Promise((resolve) => child.once('message', resolve)),
    new Promise((resolve) => child.once('exit', resolve)),
  ]);
  log(`fork after making room: ${reply}, exit ${code}`);
  app.quit();
});
JS

set +e
(ulimit -n 256 && timeout --kill-after=5 60 "$KESTRUNE_EXE" \
  --user-data-dir="$data" "$app" >"$tmp/stdout" 2>"$tmp/stderr")
rc=$?
set -e
[ "$rc" -eq 0 ] || fail "exit $rc: $(tail -5 "$tmp/stderr")"
expected="after closing: carried
exhausted: Error: Could not create a message channel.
fork with stdio pipe: pid undefined, events []
fork with stdio ignore: pid undefined, events []
after making room: carried
fork after making room: up, exit 4"
[ "$(cat "$tmp/stdout")" = "$expected" ] ||
  fail "unexpected output: $(cat "$tmp/stdout")"
echo "descriptor_limits: ok"
