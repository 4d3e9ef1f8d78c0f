'use strict';

// One value of each kind the serializer must keep; both sides build it.
module.exports = () => ({
  nested: { list: [1, 'two', null, undefined, { deep: true }] },
  bytes: new Uint8Array([1, 2, 255]),
  floats: new Float64Array([0.5, -Infinity]),
  when: new Date(86400000),
  map: new Map([['k', new Set([1, 2])]]),
  error: new RangeError('bad'),
  big: 2n ** 70n,
});
