'use strict';

const { isAnyArrayBuffer } = require('util').types;

// Whether `value` can stand for an options object. Arrays and binary data
// cannot: read key by key they take as long as they have elements (a
// 16 MB Buffer blocks for seconds) and give nothing an option names.
function isOptionsObject(value) {
  return value !== null && typeof value === 'object' &&
    !Array.isArray(value) && !ArrayBuffer.isView(value) &&
    !isAnyArrayBuffer(value);
}

module.exports = { isOptionsObject };
