'use strict';

// The browser process's API modules, in the order the API object lists
// them. Each is loaded on first access only.
module.exports = [
  { name: 'app', loader: () => require('./app') },
  { name: 'BaseWindow', loader: () => require('./base-window') },
  { name: 'clipboard', loader: () => require('./clipboard') },
  { name: 'crashReporter', loader: () => require('./crash-reporter') },
  { name: 'ImageView', loader: () => require('./views/image-view') },
  { name: 'MessageChannelMain', loader: () => require('./message-channel') },
  { name: 'utilityProcess', loader: () => require('./utility-process') },
  { name: 'View', loader: () => require('./view') },
];
