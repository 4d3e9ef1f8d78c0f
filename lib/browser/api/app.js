'use strict';

// The `app` module: the native App object (binding "kestrune_browser_app")
// plus what is simpler in script.
const fs = require('fs');
const deprecate = require('../../common/deprecate');

const { app } = process._linkedBinding('kestrune_browser_app');

Object.defineProperty(app, 'name', {
  get: () => app.getName(),
  set: (name) => app.setName(name),
  enumerable: true,
  configurable: true,
});

Object.defineProperty(app, 'badgeCount', {
  get: () => app.getBadgeCount(),
  set: (count) => app.setBadgeCount(count),
  enumerable: true,
  configurable: true,
});

// Reached lazily: the command-line binding is registered in every process
// kind, but nothing here needs it until a script does.
let commandLineBinding;
function commandLine() {
  if (!commandLineBinding) {
    commandLineBinding = process._linkedBinding('kestrune_common_command_line');
  }
  return commandLineBinding;
}

app.commandLine = {
  hasSwitch: (name) => commandLine().hasSwitch(String(name)),
  getSwitchValue: (name) => commandLine().getSwitchValue(String(name)),
  appendSwitch: (name, value) => {
    // A missing value, also one passed on as undefined, must stay missing:
    // the switch then has none, not the text "undefined".
    if (value === undefined) return commandLine().appendSwitch(String(name));
    return commandLine().appendSwitch(String(name), String(value));
  },
  appendArgument: (arg) => commandLine().appendArgument(String(arg)),
  removeSwitch: (name) => commandLine().removeSwitch(String(name)),
};

Object.defineProperty(app, 'accessibilitySupportEnabled', {
  get: () => app.isAccessibilitySupportEnabled(),
  set: (enabled) => app.setAccessibilitySupportEnabled(enabled),
  enumerable: true,
  configurable: true,
});

// The menu module is loaded only when the property is first used.
Object.defineProperty(app, 'applicationMenu', {
  get: () => require('./menu').getApplicationMenu(),
  set: (menu) => require('./menu').setApplicationMenu(menu),
  enumerable: true,
  configurable: true,
});

// The identity other desktops give a process; nothing to set here.
if (typeof app.setAppUserModelId !== 'function') {
  app.setAppUserModelId = () => {};
}

// The memory figures of a process in kilobytes, from its status file; 0
// for what cannot be read.
function readMemory(pid) {
  let status = '';
  try {
    status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  } catch {}
  const figure = (name) => {
    const match = new RegExp(`^${name}:\\s*(\\d+) kB$`, 'm').exec(status);
    return match ? parseInt(match[1], 10) : 0;
  };
  return { workingSetSize: figure('VmRSS'), peakWorkingSetSize: figure('VmHWM') };
}

const { getAppMetrics } = app;
app.getAppMetrics = function () {
  const metrics = getAppMetrics.call(this);
  for (const metric of metrics) metric.memory = readMemory(metric.pid);
  return metrics;
};

// Replaced events: each still fires for its listeners, with a warning.
deprecate.event(app, 'gpu-process-crashed', 'child-process-gone', () => {});
deprecate.event(app, 'renderer-process-crashed', 'render-process-gone',
  (event, webContents, details) =>
    [event, webContents, details.reason === 'killed']);

module.exports = app;
