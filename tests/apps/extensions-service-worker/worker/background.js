'use strict';
// The extension's background: a service worker with no page of its own.
importScripts('helper.js');

const kind = typeof ServiceWorkerGlobalScope === 'function' &&
  self instanceof ServiceWorkerGlobalScope && typeof document === 'undefined'
  ? 'worker' : 'page';

chrome.runtime.onInstalled.addListener((details) => {
  chrome.storage.local.set({ installed: details, kind });
});

chrome.storage.onChanged.addListener((changes, area) => {
  if (area === 'local' && changes.ping) chrome.storage.local.set({ pong: changes.ping.newValue * 2 });
});

// Tab events reach the worker too.
chrome.tabs.onUpdated.addListener((tabId, change) => {
  if (change.status === 'complete') chrome.storage.local.set({ completed: tabId });
});

chrome.runtime.onMessage.addListener((message, sender, sendResponse) => {
  if (message.kind === 'hello') {
    sendResponse({ kind, helper: self.helperLoaded, tab: sender.tab.id, url: sender.url,
      api: typeof chrome.i18n });
    return false;
  }
  if (message.kind === 'tabs') {
    chrome.tabs.query({}).then((tabs) => sendResponse(
      tabs.filter((tab) => tab.id === sender.tab.id).map((tab) => tab.url)));
    return true;
  }
  if (message.kind === 'inject') {
    return chrome.scripting.executeScript({
      target: { tabId: sender.tab.id },
      func: (word) => { document.body.dataset.injected = word; return document.title; },
      args: ['from-worker'],
    }).then((results) => results.map((result) => result.result));
  }
  if (message.kind === 'fail') {
    chrome.tabs.get(999999).then(() => sendResponse('found'),
      (error) => sendResponse(error.message));
    return true;
  }
  return false;
});

chrome.runtime.onConnect.addListener((port) => {
  port.onMessage.addListener((message) => {
    port.postMessage({ echo: message, name: port.name, kind });
  });
});
