document.documentElement.dataset.start = String(window.startSawNoBody);
document.getElementById('box').textContent = chrome.i18n.getMessage('greeting', ['page']);
chrome.runtime.sendMessage({ kind: 'hello' }, (reply) => {
  document.documentElement.dataset.reply = reply.echo;
  document.documentElement.dataset.pageGlobal = String(window.pageGlobal);
});
