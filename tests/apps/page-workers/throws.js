// Line 2 throws on "boom"; "handled" is cancelled by the worker itself.
self.onmessage = (e) => { if (e.data === 'boom') throw new Error('boom'); if (e.data === 'handled') { self.onerror = (message, source, lineno) => { postMessage('worker saw ' + message + ' at ' + lineno); return true; }; throw new Error('quiet'); } };
