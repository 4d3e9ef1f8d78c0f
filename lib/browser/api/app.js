'use strict';

// The `app` module: the native App object (binding "kestrune_browser_app")
// plus what is simpler in script.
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

module.exports = app;
