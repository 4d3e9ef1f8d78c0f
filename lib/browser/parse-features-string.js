'use strict';

// The features string of window.open (and a webview's webpreferences
// attribute): comma-separated key=value items, turned into BrowserWindow
// options and web preferences.

// Keys whose values are integers (opacity too, as the string gives it).
const INTEGER_KEYS = new Set([
  'top', 'left', 'x', 'y', 'width', 'height',
  'minWidth', 'maxWidth', 'minHeight', 'maxHeight', 'opacity',
]);

// Keys that belong to web preferences rather than to the window.
const WEB_PREFERENCE_KEYS = ['zoomFactor', 'nodeIntegration', 'javascript', 'contextIsolation', 'webviewTag'];

function coerce (key, value) {
  if (INTEGER_KEYS.has(key)) return parseInt(value, 10);
  if (value === undefined || value === 'true' || value === '1' || value === 'yes') return true;
  if (value === 'false' || value === '0' || value === 'no') return false;
  return value;
}

function parseCommaSeparatedKeyValue (source) {
  const parsed = {};
  for (const item of String(source).split(',')) {
    const parts = item.split('=');
    const key = parts[0].trim();
    if (!key) continue;
    const value = parts.length > 1 ? parts[1].trim() : undefined;
    parsed[key] = coerce(key, value);
  }
  return parsed;
}

function parseWebViewWebPreferences (source) {
  return parseCommaSeparatedKeyValue(source);
}

function parseFeatures (features) {
  const options = parseCommaSeparatedKeyValue(features);
  const webPreferences = {};
  for (const key of WEB_PREFERENCE_KEYS) {
    if (options[key] === undefined) continue;
    webPreferences[key] = options[key];
    delete options[key];
  }
  if (options.left !== undefined) options.x = options.left;
  if (options.top !== undefined) options.y = options.top;
  return { options, webPreferences };
}

module.exports = { parseCommaSeparatedKeyValue, parseWebViewWebPreferences, parseFeatures };
