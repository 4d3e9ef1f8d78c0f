'use strict';

// The framework's side of tools/bench/session, as a main script.
//   kestrune app windows COUNT shared      COUNT pages, all in one partition
//   kestrune app windows COUNT partitions  COUNT pages, each in a new
//                                          in-memory partition
//     prints {"us": microseconds to create and load them all, "kb": the
//     browser's resident kilobytes they added}
//   kestrune app lookup COUNT  prints the nanoseconds of one fromPartition
//                              of an existing partition
const fs = require('node:fs');
const path = require('node:path');
const { app, session, webContents } = require('kestrune');

const at = process.argv.findIndex((a) => a === 'windows' || a === 'lookup');
const [mode, countText, kind] = process.argv.slice(at);
const count = Number(countText);
const page = path.join(__dirname, 'page.html');

function residentKilobytes() {
  if (global.gc) global.gc();
  return Number(fs.readFileSync('/proc/self/statm', 'utf8').split(' ')[1]) * 4;
}

app.on('window-all-closed', () => {});
app.whenReady().then(async () => {
  // The first page and partition pay for one-time costs on both sides.
  const first = webContents.create({ partition: 'warm-up' });
  await first.loadFile(page);
  const kept = [first];
  if (mode === 'lookup') {
    session.fromPartition('looked-up');
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; i++) session.fromPartition('looked-up');
    console.log(String(Number(process.hrtime.bigint() - start) / count));
  } else {
    const before = residentKilobytes();
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; i++) {
      const partition = kind === 'partitions' ? `bench-${i}` : 'bench-shared';
      const contents = webContents.create({ partition });
      await contents.loadFile(page);
      kept.push(contents);
    }
    const us = Number((process.hrtime.bigint() - start) / 1000n);
    console.log(JSON.stringify({ us, kb: residentKilobytes() - before }));
  }
  app.exit(0);
});
