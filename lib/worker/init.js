'use strict';

const { markBundle } = require('../common/bundle');

markBundle('worker_init');
