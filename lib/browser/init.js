'use strict';

const { markBundle } = require('../common/bundle');

markBundle('browser_init');
