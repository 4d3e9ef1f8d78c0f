'use strict';

const { systemPreferences } = process._linkedBinding('kestrune_browser_system_preferences');

// Platforms that know the window appearance offer it as a property as well.
if ('getEffectiveAppearance' in systemPreferences) {
  Object.defineProperty(systemPreferences, 'effectiveAppearance', {
    get: () => systemPreferences.getEffectiveAppearance(),
  });
}

module.exports = systemPreferences;
