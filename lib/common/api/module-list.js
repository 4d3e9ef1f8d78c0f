'use strict';

// The API modules every process kind with Node offers, before its own. Each
// is loaded on first access only.
module.exports = [
  { name: 'nativeImage', loader: () => require('./native-image') },
  { name: 'shell', loader: () => require('./shell') },
];
