'use strict';

const { secureOriginSwitches } = require('./switch-value');

process.parentPort.postMessage(secureOriginSwitches());
process.parentPort.on('message', () => process.exit(0));
