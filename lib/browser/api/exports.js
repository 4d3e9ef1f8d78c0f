'use strict';

const { defineProperties } = require('../../common/define-properties');
const browserModules = require('./module-list');

// What require('kestrune') returns in the browser process.
module.exports = defineProperties({}, browserModules);
