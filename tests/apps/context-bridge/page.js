'use strict';

// The page's side: what the preload's API gives it, and what its values
// become in the preload's world.
(async () => {
  const { api } = window;
  api.report('facts', {
    facts: { ...api.facts },
    frozen: Object.isFrozen(api) && Object.isFrozen(api.facts),
    pageHasNode: [typeof require, typeof process, typeof Buffer],
  });
  api.report('double', await api.double(21));

  // The preload's values, as this world gets them.
  const v = api.values;
  const later = await api.later();
  let thrown;
  try { api.fails(); } catch (error) { thrown = error; }
  api.report('received', {
    date: v.date instanceof Date && v.date.getTime(),
    bytes: v.bytes instanceof Uint8Array && Array.from(v.bytes),
    map: v.map instanceof Map && v.map.get('k') instanceof Set,
    nested: v.nested.list instanceof Array && Object.getPrototypeOf(v.nested) === Object.prototype,
    error: [v.error.constructor === Error, v.error.message],
    later: [later instanceof Object, later.n, later.f()],
    thrown: [thrown.constructor === Error, thrown.message],
    fn: api.double.constructor === Function,
  });

  // Values of the page's world, as the preload's world sees them.
  const table = {
    number: 4.5,
    string: 'text',
    nil: null,
    list: [1, 'two', { three: 3 }],
    object: { nested: { deep: true } },
    date: new Date(86400000),
    bytes: new Uint8Array([1, 2, 255]),
    map: new Map([['k', 1]]),
  };
  const described = {};
  for (const [name, value] of Object.entries(table)) {
    described[name] = api.describe(value);
  }
  api.report('described', described);
  api.report('callback', api.callBack((x) => ({ got: x }), 7));
  try {
    api.describe(new Proxy({}, {}));
    api.report('proxy', 'no error');
  } catch (error) {
    api.report('proxy', error.constructor === Error ? error.message : 'foreign error');
  }
})();
