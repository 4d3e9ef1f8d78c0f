'use strict';

// The protocol benchmark's client (plain Node with Debian's ws): COUNT
// Runtime.evaluate round trips over the WebSocket URL given, each waiting
// for its answer, after a warm-up; with --dom also one DOM.getDocument of
// the whole tree. Prints one JSON line.
const WebSocket = require('/usr/share/nodejs/ws');

const [url, count, withDom] = [process.argv[2], Number(process.argv[3] || 2000),
  process.argv.includes('--dom')];

const ws = new WebSocket(url, { perMessageDeflate: false });
let nextId = 1;
const pending = new Map();
ws.on('message', (data) => {
  const message = JSON.parse(data);
  if (message.id && pending.has(message.id)) {
    pending.get(message.id)(message);
    pending.delete(message.id);
  }
});
const call = (method, params) => new Promise((resolve, reject) => {
  const id = nextId++;
  pending.set(id, (m) => (m.error ? reject(new Error(m.error.message)) : resolve(m.result)));
  ws.send(JSON.stringify({ id, method, params }));
});

ws.on('open', async () => {
  for (let i = 0; i < 50; i++) await call('Runtime.evaluate', { expression: `${i} + 1` });
  let start = process.hrtime.bigint();
  for (let i = 0; i < count; i++) {
    const { result } = await call('Runtime.evaluate', { expression: `${i} + 1` });
    if (result.value !== i + 1) throw new Error(`wrong answer ${result.value}`);
  }
  const evaluateMs = Number(process.hrtime.bigint() - start) / 1e6;
  const out = { evaluateMs };
  if (withDom) {
    await call('DOM.getDocument', { depth: 1 });
    start = process.hrtime.bigint();
    const { root } = await call('DOM.getDocument', { depth: -1 });
    out.getDocumentMs = Number(process.hrtime.bigint() - start) / 1e6;
    let nodes = 0;
    const walk = (n) => { nodes++; (n.children || []).forEach(walk); };
    walk(root);
    out.nodes = nodes;
  }
  console.log(JSON.stringify(out));
  ws.close();
});
ws.on('error', (e) => { console.error(e.message); process.exit(1); });
