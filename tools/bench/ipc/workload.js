// The page's side of the IPC benchmark, shared by both engines. The host
// defines now() (milliseconds), roundTrip(i) (answers with i) and send(i)
// (one-way, nothing back);
// this measures, with the page's clock: INVOKES sequential round trips, then
// SENDS one-way messages followed by one round trip, which returns once the
// other side has taken every message before it.
async function runIpcWorkload(host, invokes, sends) {
  for (let i = 0; i < 200; i++) await host.roundTrip(i);  // warm-up
  let t0 = host.now();
  for (let i = 0; i < invokes; i++) {
    if (await host.roundTrip(i) !== i) throw new Error('wrong answer');
  }
  const invokeMs = host.now() - t0;
  t0 = host.now();
  for (let i = 0; i < sends; i++) host.send(i);
  await host.roundTrip(-1);
  const sendMs = host.now() - t0;
  return { invoke_per_s: invokes / (invokeMs / 1000), sends_ms: sendMs };
}
