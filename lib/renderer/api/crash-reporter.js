'use strict';

const binding = process._linkedBinding('kestrune_renderer_crash_reporter');

// Annotations of this renderer's crash reports.
module.exports = {
  addExtraParameter(key, value) {
    binding.addExtraParameter(key, value);
  },
  removeExtraParameter(key) {
    binding.removeExtraParameter(key);
  },
  getParameters() {
    return binding.getParameters();
  },
};
