// Holds on to ever more array buffers until none can be had.
postMessage('allocating');
const hold = [];
for (;;) hold.push(new Uint8Array(64 << 20));
