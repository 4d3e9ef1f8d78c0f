'use strict';

// The page's half: it hands ports to the main process, takes the ones it
// is given, and answers on each port with what it saw.
const { ipcRenderer } = require('kestrune');

const value = () => ({
  text: 'héllo', bytes: new Uint8Array([1, 2, 255]), when: new Date(86400000),
  map: new Map([['k', [1, { deep: true }]]]), error: new RangeError('far'),
});

// Echoes every message of `port` back tagged, and obeys the commands it
// is sent: hand a new port over it, close it.
function serve(port, tag) {
  port.onmessage = (event) => {
    const { data } = event;
    if (data === 'close') {
      port.close();
    } else if (data === 'new-port') {
      const channel = new MessageChannel();
      serve(channel.port1, 'inner');
      port.postMessage('here', [channel.port2]);
    } else {
      port.postMessage({ tag, data, ports: event.ports.length });
    }
  };
}

function transferErrors() {
  const channel = new MessageChannel();
  const sent = new MessageChannel();
  ipcRenderer.postMessage('drop', null, [sent.port1]);
  const cases = [
    ['not an array', channel.port1],
    ['not a port', [channel.port1, {}]],
    ['twice', [channel.port1, channel.port1]],
    ['already sent', [channel.port1, sent.port1]],
  ];
  const seen = cases.map(([name, transfer]) => {
    try {
      ipcRenderer.postMessage('never', name, transfer);
      return `${name}: sent`;
    } catch (error) {
      return `${name}: ${error.constructor.name} ${error.message}`;
    }
  });
  // After all that, channel.port1 still goes.
  serve(channel.port2, 'survivor');
  ipcRenderer.postMessage('survivor', seen, [channel.port1]);
}

ipcRenderer.on('main-port', (event, what) => {
  const [port] = event.ports;
  if (what === 'hand-back') {
    ipcRenderer.postMessage('handed-back', { was: event.ports.length }, [port]);
    return;
  }
  serve(port, what);
});

ipcRenderer.on('run', (event, name) => {
  if (name === 'page-port') {
    const channel = new MessageChannel();
    serve(channel.port1, 'page');
    ipcRenderer.postMessage('page-port', value(), [channel.port2]);
  } else if (name === 'transfer-errors') {
    transferErrors();
  } else if (name === 'forge-port') {
    const forgery = require('../support/renderer-forgery').loadRendererForgery();
    setTimeout(() => forgery.sendMalformedPortTransfer(), 0);
  }
});

window.addEventListener('DOMContentLoaded', () => ipcRenderer.send('page-ready'));
