// Before the page's markup: there is no body yet. The extension's later
// scripts share this world's globals; the page does not.
window.startSawNoBody = document.body === null;
window.contentScriptGlobal = 'isolated';
