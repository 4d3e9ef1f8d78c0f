'use strict';

const { ipcRendererInternal } = require('./ipc-renderer-internal');

// Warnings about insecure settings, for developers running an application
// in the framework's own unpackaged executable.

let shouldLog = null;

function warningsEnabled() {
  if (shouldLog !== null) return shouldLog;
  const { platform, execPath = '', env = {} } = process;
  switch (platform) {
    case 'darwin':
      shouldLog = execPath.endsWith('MacOS/Kestrune') ||
        execPath.includes('Kestrune.app/Contents/Frameworks/');
      break;
    case 'freebsd':
    case 'linux':
      shouldLog = execPath.endsWith('/kestrune');
      break;
    case 'win32':
      shouldLog = execPath.endsWith('\\kestrune.exe');
      break;
    default:
      shouldLog = false;
  }
  if (env.KESTRUNE_DISABLE_SECURITY_WARNINGS ||
      window.KESTRUNE_DISABLE_SECURITY_WARNINGS) {
    shouldLog = false;
  }
  if (env.KESTRUNE_ENABLE_SECURITY_WARNINGS ||
      window.KESTRUNE_ENABLE_SECURITY_WARNINGS) {
    shouldLog = true;
  }
  return shouldLog;
}

const kMoreInformation = [
  'For more information and help, consult',
  'docs/security.md.',
  'This warning will not show up',
  'once the app is packaged.',
];

function warn(title, lines) {
  console.warn(`%c${title}`, 'font-weight: bold;',
    [...lines, ...kMoreInformation].join('\n'));
}

const kLocalHosts = new Set(['localhost', '127.0.0.1', '[::1]', '']);

function parseURL(text) {
  try {
    return new URL(text);
  } catch {
    return null;
  }
}

function warnAboutNodeWithRemoteContent(nodeIntegration) {
  if (!nodeIntegration) return;
  const { protocol, hostname, href } = window.location;
  if (hostname === 'localhost') return;
  if (!['http:', 'https:', 'ftp:', 'ftps:'].includes(protocol)) return;
  warn('Kestrune Security Warning (Node.js Integration with Remote Content)', [
    'This renderer process has Node.js integration enabled',
    `    and attempted to load remote content from '${href}'. This`,
    '    exposes users of this app to severe security risks.',
    '',
  ]);
}

function warnAboutDisabledWebSecurity(prefs) {
  if (!prefs || prefs.webSecurity !== false) return;
  warn('Kestrune Security Warning (Disabled webSecurity)', [
    'This renderer process has "webSecurity" disabled. This',
    '  exposes users of this app to severe security risks.',
    '',
  ]);
}

function warnAboutInsecureResources() {
  // Resource timing entries, where the engine keeps them.
  const performance = window.performance;
  if (!performance || typeof performance.getEntriesByType !== 'function') {
    return;
  }
  const resources = performance.getEntriesByType('resource')
    .map(({ name }) => name)
    .filter((name) => {
      const url = parseURL(name);
      return url && (url.protocol === 'http:' || url.protocol === 'ftp:') &&
        !kLocalHosts.has(url.host);
    });
  if (resources.length === 0) return;
  warn('Kestrune Security Warning (Insecure Resources)', [
    'This renderer process loads resources using insecure',
    '  protocols. This exposes users of this app to unnecessary security risks.',
    '  Consider loading the following resources over HTTPS or FTPS. ',
    ...resources.map((name) => `- ${name}`),
    '  ',
    '',
  ]);
}

function warnAboutInsecureContent(prefs) {
  if (!prefs || !prefs.allowRunningInsecureContent) return;
  warn('Kestrune Security Warning (allowRunningInsecureContent)', [
    'This renderer process has "allowRunningInsecureContent"',
    '  enabled. This exposes users of this app to severe security risks.',
    '',
    '  ',
  ]);
}

function warnAboutExperimentalFeatures(prefs) {
  if (!prefs || !prefs.experimentalFeatures) return;
  warn('Kestrune Security Warning (experimentalFeatures)', [
    'This renderer process has "experimentalFeatures" enabled.',
    '  This exposes users of this app to some security risk. If you do not need',
    '  this feature, you should disable it.',
    '',
  ]);
}

function warnAboutEnableBlinkFeatures(prefs) {
  if (!prefs || !Object.prototype.hasOwnProperty.call(prefs,
    'enableBlinkFeatures')) {
    return;
  }
  const features = prefs.enableBlinkFeatures;
  if (features != null && features.length === 0) return;
  warn('Kestrune Security Warning (enableBlinkFeatures)', [
    'This renderer process has additional "enableBlinkFeatures"',
    '  enabled. This exposes users of this app to some security risk. If you do not',
    '  need this feature, you should disable it.',
    '',
  ]);
}

function warnAboutAllowedPopups() {
  if (document.querySelectorAll('[allowpopups]').length === 0) return;
  warn('Kestrune Security Warning (allowpopups)', [
    'A <webview> has "allowpopups" set to true. This exposes',
    '    users of this app to some security risk, since popups are just',
    '    BrowserWindows. If you do not need this feature, you should disable it.',
    '',
    '    ',
  ]);
}

async function logSecurityWarnings(nodeIntegration) {
  let prefs = null;
  try {
    prefs = await ipcRendererInternal.invoke('BROWSER_GET_LAST_WEB_PREFERENCES');
  } catch (error) {
    console.warn(`getLastWebPreferences() failed: ${error}`);
  }
  warnAboutNodeWithRemoteContent(nodeIntegration);
  warnAboutDisabledWebSecurity(prefs);
  warnAboutInsecureResources();
  warnAboutInsecureContent(prefs);
  warnAboutExperimentalFeatures(prefs);
  warnAboutEnableBlinkFeatures(prefs);
  // No eval check: the engine enforces no content security policy yet.
  warnAboutAllowedPopups();
}

function securityWarnings(nodeIntegration) {
  window.addEventListener('load', function () {
    if (warningsEnabled()) logSecurityWarnings(nodeIntegration);
  }, { once: true });
}

module.exports = { securityWarnings };
