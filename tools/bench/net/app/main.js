'use strict';
// Both sides of the net benchmark in one process: net.request (ours)
// against Node's http.request (with a keep-alive agent, as the network
// service keeps its connections). Prints "ours-trips MS", "node-trips MS"
// for 2,000 sequential small GETs, "ours-big MS" and "node-big MS" for one
// 200 MiB body read to its end. Arguments after the app: BASE_URL.
const http = require('node:http');
const { app, net } = require('kestrune');

const base = process.argv[process.argv.length - 1];
const kTrips = 2000;
const kBigBytes = 200 * 1024 * 1024;
const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });

function viaNet (url) {
  return new Promise((resolve, reject) => {
    const req = net.request(url);
    req.on('response', (res) => {
      let bytes = 0;
      res.on('data', (c) => { bytes += c.length; });
      res.on('end', () => resolve(bytes));
    });
    req.on('error', reject);
    req.end();
  });
}

function viaNode (url) {
  return new Promise((resolve, reject) => {
    const req = http.request(url, { agent }, (res) => {
      let bytes = 0;
      res.on('data', (c) => { bytes += c.length; });
      res.on('end', () => resolve(bytes));
    });
    req.on('error', reject);
    req.end();
  });
}

async function trips (get) {
  const start = process.hrtime.bigint();
  for (let i = 0; i < kTrips; i++) await get(`${base}/small?${i}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

async function big (get) {
  const start = process.hrtime.bigint();
  const bytes = await get(`${base}/big/200`);
  if (bytes !== kBigBytes) throw new Error(`short body: ${bytes}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

app.whenReady().then(async () => {
  // Warm both: the network service's start and the first connections.
  await viaNet(`${base}/small`);
  await viaNode(`${base}/small`);
  for (const [name, get] of [['ours', viaNet], ['node', viaNode]]) {
    process.stdout.write(`${name}-trips ${(await trips(get)).toFixed(1)}\n`);
  }
  for (const [name, get] of [['ours', viaNet], ['node', viaNode]]) {
    process.stdout.write(`${name}-big ${(await big(get)).toFixed(1)}\n`);
  }
  app.quit();
}).catch((error) => {
  console.error(error);
  process.exit(1);
});
