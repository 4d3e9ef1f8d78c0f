'use strict';

const { markBundle } = require('../common/bundle');

markBundle('utility_init');
