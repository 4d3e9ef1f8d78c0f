'use strict';

const { markBundle } = require('../common/bundle');

markBundle('isolated_bundle');
