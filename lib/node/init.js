'use strict';

const { markBundle } = require('../common/bundle');

markBundle('node_init');
