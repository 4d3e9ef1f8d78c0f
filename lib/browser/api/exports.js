'use strict';

const { defineProperties } = require('../../common/define-properties');
const browserModules = require('./module-list');
const commonModules = require('../../common/api/module-list');

// What require('kestrune') returns in the browser process.
module.exports = defineProperties({}, [...commonModules, ...browserModules]);
