// Makes a worker of its own and relays between it and the page.
const child = new Worker('echo.js', { name: 'child' });
child.onmessage = (e) => postMessage({ fromChild: e.data.got, childName: e.data.name });
child.onerror = (e) => postMessage('child error ' + e.message);
let ticker;
self.onmessage = (e) => {
  if (e.data === 'tick') {
    ticker = new Worker('ticker.js');
    ticker.onmessage = (m) => { if (m.data === 1) postMessage('ticking'); };
    return;
  }
  try { new Worker('https://example.com/w.js'); } catch (err) { child.postMessage(e.data + ' ' + err.name); return; }
  child.postMessage(e.data);
};
