'use strict';
// Every tab event, in order, as [name, ...arguments].
window.log = [];
for (const name of ['onCreated', 'onUpdated', 'onRemoved', 'onActivated']) {
  chrome.tabs[name].addListener((...args) => window.log.push([name, ...args]));
}
