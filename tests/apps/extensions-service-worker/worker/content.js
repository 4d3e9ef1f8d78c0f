'use strict';
const root = document.documentElement;
// The test puts its question in data-question and fires "ask".
document.addEventListener('ask', () => {
  const { message, key, connect, storage } = JSON.parse(root.dataset.question);
  if (storage) {
    // The worker doubles "ping" into "pong" when it hears of the change.
    chrome.storage.onChanged.addListener((changes) => {
      if (changes.pong) {
        chrome.storage.local.get(['installed', 'kind', 'pong', 'completed']).then((items) => {
          root.dataset[key] = JSON.stringify({ reply: items });
        });
      }
    });
    chrome.storage.local.set({ ping: 21 });
    return;
  }
  if (connect) {
    const port = chrome.runtime.connect({ name: 'chan' });
    port.onMessage.addListener((reply) => {
      root.dataset[key] = JSON.stringify({ reply });
      port.disconnect();
    });
    port.postMessage(message);
    return;
  }
  chrome.runtime.sendMessage(message).then(
    (reply) => { root.dataset[key] = JSON.stringify({ reply }); },
    (error) => { root.dataset[key] = JSON.stringify({ error: error.message }); });
});
root.dataset.ready = 'yes';
