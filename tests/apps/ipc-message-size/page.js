'use strict';

// The page's half: on "run" it sends a payload of the size it is given
// every way it can and answers on "done" with what each attempt gave; it
// tells what arrived of the payloads the main process sends it.
const { ipcRenderer } = require('kestrune');
const {
  sizeNamed, makePayload, isPayload, describePayload, collectGarbage,
} = require('../support/payload');

// What a call gave: "sent", its answer, or the error it threw.
function attempt(fn) {
  try {
    const answer = fn();
    return answer === undefined ? 'sent' : { answer };
  } catch (error) {
    return { thrown: `${error.name}: ${error.message}` };
  }
}

async function attemptAsync(fn) {
  try {
    return { answer: await fn() };
  } catch (error) {
    return { thrown: `${error.name}: ${error.message}` };
  }
}

// Tells the main process what arrived from it: how, size name, intact.
function keep(how, data) {
  const entry = describePayload(data);
  collectGarbage();
  ipcRenderer.send('arrived', how, ...entry);
}
ipcRenderer.on('big', (event, how, data) => keep(how, data));
ipcRenderer.on('big-with-port', (event, data) => {
  keep('webContents.postMessage', data);
  // The port came along: it answers.
  event.ports[0].postMessage('port arrived');
});

// A port whose other end the main process holds; it says "got" for each
// payload it read.
const channel = new MessageChannel();
let portRead = null;
channel.port1.onmessage = (event) => {
  if (event.data === 'got') portRead();
  else keep('MessagePortMain.postMessage', event.data);
};
ipcRenderer.postMessage('page-port', null, [channel.port2]);

// Resolves once the main process has read everything sent on the channel
// before (one payload on its way at a time keeps the processes small).
const channelRead = () => ipcRenderer.invoke('ping');

const scenarios = {
  // Page to main process, each of `ways`.
  async toMain(name, ways) {
    collectGarbage();
    const data = makePayload(sizeNamed(name).bytes);
    const { port1, port2 } = new MessageChannel();
    const sends = {
      send: async () => {
        const sent = attempt(() => ipcRenderer.send('big-send', data));
        await channelRead();
        return sent;
      },
      sendSync: async () => attempt(() => ipcRenderer.sendSync('big-sync', data)),
      invoke: async () => attemptAsync(() => ipcRenderer.invoke('big-invoke', data)),
      postMessage: async () => {
        const sent = attempt(() => ipcRenderer.postMessage('big-port', data, [port2]));
        await channelRead();
        return {
          sent,
          // Still usable when the message could not go: it goes now.
          portAfterwards: attempt(() => ipcRenderer.postMessage('port-afterwards', name, [port2])),
        };
      },
      pagePort: async () => {
        const read = new Promise((resolve) => { portRead = resolve; });
        const sent = attempt(() => channel.port1.postMessage(data));
        if (sent === 'sent') await read;
        return sent;
      },
    };
    const answer = {};
    for (const way of ways) answer[way] = await sends[way]();
    port1.close();
    return answer;
  },
  // Replies of the main process.
  async replies(name) {
    collectGarbage();
    const { bytes } = sizeNamed(name);
    const invoked = await attemptAsync(() => ipcRenderer.invoke('reply-invoke', name));
    const synced = attempt(() => ipcRenderer.sendSync('reply-sync', name));
    const intact = (outcome) => (outcome.answer instanceof Uint8Array
      ? { intact: isPayload(outcome.answer, bytes) } : outcome);
    return { invoke: intact(invoked), sendSync: intact(synced) };
  },
  async ping() {
    return ipcRenderer.invoke('ping');
  },
};

ipcRenderer.on('run', async (event, name, ...args) => {
  let answer;
  try {
    answer = await scenarios[name](...args);
  } catch (error) {
    answer = { failed: error.stack };
  }
  ipcRenderer.send('done', name, answer);
});
window.addEventListener('DOMContentLoaded', () => ipcRenderer.send('page-ready'));
