// Counts the messages and the connections of every client.
let count = 0;
let connections = 0;
onconnect = (e) => {
  connections++;
  const port = e.ports[0];
  port.onmessage = () => port.postMessage(`${++count} ${connections}`);
};
