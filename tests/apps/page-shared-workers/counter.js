// One count for every connection of every frame; each port is answered
// with the count and how many have connected.
let count = 0;
let connections = 0;
onconnect = (e) => {
  connections++;
  const port = e.ports[0];
  port.onmessage = (m) => {
    if (m.data === 'close') { close(); return; }
    port.postMessage([++count, connections, self.name, e.ports.length, typeof postMessage].join(' '));
  };
};
