'use strict';

// pushNotifications on Linux: one event emitter, the same object however
// it is reached, with no methods of its own and no events ever.
const assert = require('node:assert');
const { EventEmitter } = require('node:events');
const { app, pushNotifications } = require('kestrune');
const { failNow } = require('../support/check');

const binding = 'kestrune_browser_push_notifications';
assert.ok(pushNotifications instanceof EventEmitter);
assert.strictEqual(process._linkedBinding(binding).pushNotifications, pushNotifications);
assert.strictEqual(require('kestrune').pushNotifications, pushNotifications);
assert.strictEqual(pushNotifications.constructor.name, 'PushNotifications');
assert.deepStrictEqual(Object.getOwnPropertyNames(Object.getPrototypeOf(pushNotifications))
  .filter((name) => name !== 'constructor'), []);

const heard = [];
for (const name of ['registered-for-remote-notifications', 'received-apns-notification',
  'failed-to-register-for-remote-notifications', 'error']) {
  pushNotifications.on(name, (...args) => heard.push([name, args]));
}
assert.strictEqual(pushNotifications.listenerCount('error'), 1);

app.whenReady()
  .then(() => new Promise((resolve) => setTimeout(resolve, 200)))
  .then(() => {
    assert.deepStrictEqual(heard, []);
    app.exit(0);
  }, failNow);
