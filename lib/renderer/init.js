'use strict';

const { markBundle } = require('../common/bundle');

markBundle('renderer_init');
