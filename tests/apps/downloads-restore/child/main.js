'use strict';

// One run of an application that downloads: "quit" quits in the middle
// of one; "start" begins a download,
// records what a restart needs once some of it arrived, and is killed
// (SIGKILL, no chance to tidy up); "restore" brings the download back
// from the record with createInterruptedDownload and finishes it.
const fs = require('node:fs');
const { app, session } = require('kestrune');

const [mode, url, savePath, recordPath] = process.argv.slice(-4);
const fail = (error) => { console.error(error); process.exit(1); };
process.on('unhandledRejection', fail);

app.whenReady().then(() => {
  const ses = session.defaultSession;
  if (mode === 'quit') {
    // Quits in the middle of a download.
    ses.on('will-download', (event, item) => {
      item.setSavePath(savePath);
      item.on('updated', () => { if (item.getReceivedBytes() >= 64 * 1024) app.quit(); });
    });
    ses.downloadURL(url);
    return;
  }
  if (mode === 'start') {
    ses.on('will-download', (event, item) => {
      item.setSavePath(savePath);
      item.on('updated', () => {
        if (item.getReceivedBytes() < 256 * 1024) return;
        fs.writeFileSync(recordPath, JSON.stringify({
          path: item.getSavePath(), urlChain: item.getURLChain(),
          mimeType: item.getMimeType(), offset: item.getReceivedBytes(),
          length: item.getTotalBytes(), eTag: item.getETag(),
          lastModified: item.getLastModifiedTime(), startTime: item.getStartTime(),
        }));
        process.kill(process.pid, 'SIGKILL');
      });
    });
    ses.downloadURL(url);
    return;
  }
  const record = JSON.parse(fs.readFileSync(recordPath, 'utf8'));
  ses.on('will-download', (event, item) => {
    const report = {
      state: item.getState(), savePath: item.getSavePath(), canResume: item.canResume(),
      received: item.getReceivedBytes(), total: item.getTotalBytes(),
      url: item.getURL(), startTime: item.getStartTime(), eTag: item.getETag(),
    };
    item.on('done', (e, state) => {
      report.done = state;
      fs.writeFileSync(`${recordPath}.result`, JSON.stringify(report));
      app.quit();
    });
    item.resume();
  });
  ses.createInterruptedDownload(record);
}).catch(fail);
