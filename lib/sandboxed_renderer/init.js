'use strict';

const { markBundle } = require('../common/bundle');

markBundle('sandbox_bundle');
