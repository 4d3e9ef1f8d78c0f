// Holds on to ever more memory until the heap runs out.
postMessage('allocating');
const hold = [];
for (;;) hold.push(new Array(1 << 16).fill(hold.length));
