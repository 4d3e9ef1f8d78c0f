'use strict';

const { defineProperties } = require('../../../common/define-properties');
const commonModules = require('../../../common/api/module-list');
const rendererModules = require('../module-list');

// What require('kestrune') returns in a page or preload script with Node.
module.exports = defineProperties({}, [...commonModules, ...rendererModules]);
