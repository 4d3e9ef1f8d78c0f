// Counts its own starts in storage, and answers content scripts.
chrome.storage.local.get('starts').then((items) =>
  chrome.storage.local.set({ starts: (items.starts || 0) + 1 }));
chrome.runtime.onMessage.addListener((message, sender, sendResponse) => {
  if (message.kind === 'hello') {
    sendResponse({ echo: `pong from ${sender.tab.id} at ${new URL(sender.url).pathname}` });
  }
});
chrome.runtime.onConnect.addListener((port) => {
  port.onMessage.addListener((message) => {
    port.postMessage({ echo: message, name: port.name, tab: port.sender.tab.id });
  });
});
chrome.runtime.onInstalled.addListener((details) => {
  globalThis.installedDetails = details;
});
