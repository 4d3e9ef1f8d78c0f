document.documentElement.dataset.start = String(window.startSawNoBody);
document.getElementById('box').textContent = chrome.i18n.getMessage('greeting', ['page']);
chrome.runtime.sendMessage({ kind: 'hello' }, (reply) => {
  document.documentElement.dataset.reply = reply.echo;
  document.documentElement.dataset.pageGlobal = String(window.pageGlobal);
});
chrome.runtime.onMessage.addListener((message, sender, sendResponse) => {
  if (message.kind === 'read') {
    sendResponse({ text: document.getElementById('box').textContent, from: sender.id });
  } else if (message.kind === 'later') {
    // An answer after the listener returned.
    setTimeout(() => sendResponse({ later: true }), 10);
    return true;
  }
  return false;
});
chrome.storage.onChanged.addListener((changes, area) => {
  document.documentElement.dataset.changed = JSON.stringify([changes, area]);
});
chrome.runtime.onConnect.addListener((port) => {
  port.onMessage.addListener((message) => {
    port.postMessage({ doubled: message.n * 2, name: port.name });
    port.disconnect();
  });
});
const toBackground = chrome.runtime.connect({ name: 'from-page' });
toBackground.onMessage.addListener((message) => {
  document.documentElement.dataset.portEcho = JSON.stringify(message);
});
toBackground.postMessage('ping');
