'use strict';

const { defineProperties } = require('../../../common/define-properties');
const modules = require('../module-list');

// What require('kestrune') returns in a sandboxed preload script.
module.exports = defineProperties({}, modules);
