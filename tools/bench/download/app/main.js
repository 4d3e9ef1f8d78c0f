// The application of tools/bench/download: downloads URL to FILE once and
// prints "download MS BYTES RSS_BEFORE_KB RSS_MAX_KB": the time from the
// call to the end of the download, the file's size, and the browser
// process's resident memory before it and at most during it (sampled
// every 20 ms).
const fs = require('fs');
const { app, session } = require('kestrune');

const [url, file] = process.argv.slice(-2);

function rssKb() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  return Number(/VmRSS:\s+(\d+)/.exec(status)[1]);
}

app.whenReady().then(async () => {
  const ses = session.defaultSession;
  // Settle first, so that one-time costs are not counted.
  await new Promise((resolve) => setTimeout(resolve, 500));
  const before = rssKb();
  let max = before;
  const sampler = setInterval(() => { max = Math.max(max, rssKb()); }, 20);
  const start = process.hrtime.bigint();
  ses.once('will-download', (event, item) => {
    item.setSavePath(file);
    item.once('done', (e, state) => {
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      clearInterval(sampler);
      max = Math.max(max, rssKb());
      if (state !== 'completed') {
        console.error(`download ended ${state}`);
        process.exit(1);
      }
      console.log(`download ${ms.toFixed(1)} ${fs.statSync(file).size} ${before} ${max}`);
      app.quit();
    });
  });
  ses.downloadURL(url);
});
