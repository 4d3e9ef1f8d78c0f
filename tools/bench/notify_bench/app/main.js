'use strict';

// Shows and closes COUNT notifications one after the other, then quits.
const { app, Notification } = require('kestrune');

const count = Number(process.argv[process.argv.length - 1]) || 200;

app.whenReady().then(() => {
  if (!Notification.isSupported()) {
    console.error('notify bench: notifications are not supported here');
    app.exit(2);
    return;
  }
  let failed = 0;
  for (let i = 0; i < count; i++) {
    const n = new Notification({ title: `Notification ${i}`, body: 'from the bench' });
    n.on('failed', () => failed++);
    n.show();
    n.close();
  }
  app.exit(failed ? 1 : 0);
});
