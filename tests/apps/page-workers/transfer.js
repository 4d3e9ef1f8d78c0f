// Sums the bytes it is sent, then gives the buffer back by transfer; a
// port it is sent is answered on that port.
self.onmessage = (e) => {
  if (e.data.port) {
    e.data.port.onmessage = (m) => e.data.port.postMessage('port got ' + m.data);
    e.data.port.postMessage('port ready ' + e.ports.length);
    return;
  }
  const bytes = new Uint8Array(e.data.buffer);
  const sum = bytes.reduce((a, b) => a + b, 0);
  postMessage({ sum, buffer: e.data.buffer }, [e.data.buffer]);
  postMessage({ detachedHere: e.data.buffer.byteLength });
};
