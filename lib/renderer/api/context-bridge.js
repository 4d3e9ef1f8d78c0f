'use strict';

const binding = process._linkedBinding('kestrune_renderer_context_bridge');

const checkContextIsolationEnabled = () => {
  if (!process.contextIsolated) {
    throw new Error('contextBridge API can only be used when contextIsolation is enabled');
  }
};

// What preload scripts use to give the page an API: the page gets copies,
// never objects of the preload's world.
const contextBridge = {
  exposeInMainWorld(apiKey, api) {
    checkContextIsolationEnabled();
    return binding.exposeAPIInWorld(0, apiKey, api);
  },
  exposeInIsolatedWorld(worldId, apiKey, api) {
    checkContextIsolationEnabled();
    return binding.exposeAPIInWorld(worldId, apiKey, api);
  },
};

// The framework's own overrides of main-world globals.
const internalContextBridge = {
  contextIsolationEnabled: process.contextIsolated,
  overrideGlobalValueFromIsolatedWorld(keys, value) {
    return binding._overrideGlobalValueFromIsolatedWorld(keys, value, false);
  },
  overrideGlobalValueWithDynamicPropsFromIsolatedWorld(keys, value) {
    return binding._overrideGlobalValueFromIsolatedWorld(keys, value, true);
  },
  overrideGlobalPropertyFromIsolatedWorld(keys, getter, setter) {
    return binding._overrideGlobalPropertyFromIsolatedWorld(keys, getter,
      setter || null);
  },
  isInMainWorld() {
    return binding._isCalledFromMainWorld();
  },
};

// The default export is what require('kestrune').contextBridge gives.
module.exports = {
  __esModule: true,
  default: contextBridge,
  internalContextBridge,
};
