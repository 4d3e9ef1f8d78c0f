'use strict';

// A protocol client over a WebSocket (Debian's node-ws) or over a pair of
// pipes (NUL-ended messages): commands get ids from 1 and resolve with
// the whole response; events are kept so a test can wait for one that
// already came.
const WebSocket = require('/usr/share/nodejs/ws');
const { withTimeout } = require('./gui');

class ProtocolClient {
  constructor(send) {
    this.sendRaw = send;
    this.nextId = 1;
    this.pending = new Map();
    this.events = [];
    this.waiters = [];
  }

  receive(text) {
    const message = JSON.parse(text);
    if (message.id !== undefined && this.pending.has(message.id)) {
      const resolve = this.pending.get(message.id);
      this.pending.delete(message.id);
      resolve(message);
      return;
    }
    // An event, or an answer to no command of ours (a malformed message
    // is answered with id 0).
    this.events.push(message);
    for (const waiter of [...this.waiters]) {
      if (waiter.match(message)) {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        waiter.resolve(message);
      }
    }
  }

  // The whole response: { id, result } or { id, error }.
  send(method, params, sessionId) {
    const id = this.nextId++;
    const message = { id, method };
    if (params) message.params = params;
    if (sessionId) message.sessionId = sessionId;
    return withTimeout(new Promise((resolve) => {
      this.pending.set(id, resolve);
      this.sendRaw(JSON.stringify(message));
    }), `the answer to ${method}`);
  }

  // The result, or a thrown error with the protocol's message.
  async call(method, params, sessionId) {
    const response = await this.send(method, params, sessionId);
    if (response.error) throw new Error(`${method}: ${response.error.message}`);
    return response.result;
  }

  // The first event (seen since `from`, an index into this.events) that
  // `match` accepts.
  waitFor(match, what, from = 0) {
    const seen = this.events.slice(from).find(match);
    if (seen) return Promise.resolve(seen);
    return withTimeout(new Promise((resolve) => this.waiters.push({ match, resolve })), what);
  }
}

async function connectWebSocket(url, options) {
  const ws = new WebSocket(url, options);
  const client = new ProtocolClient((text) => ws.send(text));
  ws.on('message', (data) => client.receive(data.toString()));
  await withTimeout(new Promise((resolve, reject) => {
    ws.once('open', resolve);
    ws.once('error', reject);
  }), `the WebSocket ${url}`);
  client.socket = ws;
  client.closed = new Promise((resolve) => ws.once('close', (code) => resolve(code)));
  return client;
}

// Over `input` (what the other end writes) and `output`.
function connectPipe(input, output) {
  const client = new ProtocolClient((text) => output.write(text + '\0'));
  let buffered = '';
  input.on('data', (chunk) => {
    buffered += chunk.toString();
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      client.receive(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
    }
  });
  return client;
}

module.exports = { ProtocolClient, connectWebSocket, connectPipe };
