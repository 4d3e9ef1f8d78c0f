// Posts a tick every 10 ms; "close" makes it close itself.
let n = 0;
setInterval(() => postMessage(++n), 10);
self.onmessage = (e) => { if (e.data === 'close') { postMessage('closing'); close(); postMessage('after close'); } };
