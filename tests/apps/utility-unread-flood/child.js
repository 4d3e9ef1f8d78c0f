'use strict';

// A utility process that never reads its parent port: it idles until it is
// killed, or ends by itself a little later when asked to.
setInterval(() => {}, 1000);
if (process.argv[2] === 'exit-later') {
  setTimeout(() => process.exit(0), 300);
}
