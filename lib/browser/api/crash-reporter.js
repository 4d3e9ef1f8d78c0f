'use strict';

// The `crashReporter` module: defaults and checks in script, the work in
// the binding "kestrune_browser_crash_reporter".
const binding = process._linkedBinding('kestrune_browser_crash_reporter');
const deprecate = require('../../common/deprecate');
const { isOptionsObject } = require('../../common/options-object');

const kUncompressedDeprecation =
  'Sending uncompressed crash reports is deprecated and will be removed in ' +
  'a future version of Kestrune. Set { compress: true } to opt-in to the ' +
  'new behavior. Crash reports will be uploaded gzipped, which most crash ' +
  'reporting servers support.';

// Required lazily: the app module is loaded on first use, like every API.
function app() {
  return require('./app');
}

function dateValue(report) {
  const date = report.date;
  return date instanceof Date && !Number.isNaN(date.getTime()) ? date.getTime() : 0;
}

class CrashReporter {
  start(options) {
    if (options == null) options = {};
    const {
      productName = app().name,
      companyName,
      extra = {},
      ignoreSystemCrashHandler = false,
      submitURL = '',
      uploadToServer = true,
      rateLimit = false,
      compress = true,
    } = options;
    for (const [name, value] of [['extra', extra], ['globalExtra', options.globalExtra]]) {
      if (typeof value === 'object' && value !== null && !isOptionsObject(value)) {
        throw new TypeError(`${name} must be an object`);
      }
    }
    // A copy: the caller's object is not ours to change.
    const globalExtra = { ...(options.globalExtra || {}) };

    if (uploadToServer && !submitURL) {
      throw new Error('submitURL must be specified when uploadToServer is true');
    }
    if (!compress && uploadToServer) deprecate.log(kUncompressedDeprecation);

    if (companyName != null && globalExtra._companyName == null) {
      globalExtra._companyName = companyName;
    }
    const globalAnnotations = {
      _productName: productName,
      _version: app().getVersion(),
      ...globalExtra,
    };

    binding.start(submitURL, uploadToServer, ignoreSystemCrashHandler,
      rateLimit, compress, globalAnnotations, extra, false);
  }

  getLastCrashReport() {
    const reports = this.getUploadedReports()
      .sort((a, b) => dateValue(b) - dateValue(a));
    return reports.length > 0 ? reports[0] : null;
  }

  getUploadedReports() {
    return binding.getUploadedReports();
  }

  getUploadToServer() {
    if (process.type !== 'browser') {
      throw new Error('getUploadToServer can only be called from the main process');
    }
    return binding.getUploadToServer();
  }

  setUploadToServer(uploadToServer) {
    if (process.type !== 'browser') {
      throw new Error('setUploadToServer can only be called from the main process');
    }
    // The caller's arguments as given: a missing one must reach the
    // binding as missing, not as undefined.
    binding.setUploadToServer(...arguments);
  }

  addExtraParameter(key, value) {
    binding.addExtraParameter(...arguments);
  }

  removeExtraParameter(key) {
    binding.removeExtraParameter(...arguments);
  }

  getParameters() {
    return binding.getParameters();
  }
}

module.exports = new CrashReporter();
