'use strict';

// A <webview> element's messages to the main process's guest view manager.

const { ipcRendererInternal } = require('../ipc-renderer-internal');
const ipcRendererUtils = require('../ipc-renderer-internal-utils');
const { mainFrame: webFrame } = process._linkedBinding('kestrune_renderer_web_frame');

function dispatchChannel(viewInstanceId) {
  return `GUEST_VIEW_INTERNAL_DISPATCH_EVENT-${viewInstanceId}`;
}

exports.registerEvents = function (viewInstanceId, delegate) {
  ipcRendererInternal.on(dispatchChannel(viewInstanceId), function (event, eventName, props) {
    delegate.dispatchEvent(eventName, props);
  });
};

exports.deregisterEvents = function (viewInstanceId) {
  ipcRendererInternal.removeAllListeners(dispatchChannel(viewInstanceId));
};

exports.createGuest = function (iframe, elementInstanceId, params) {
  if (!(iframe instanceof HTMLIFrameElement)) {
    throw new TypeError('Invalid embedder frame');
  }
  const embedderFrameId = webFrame.getWebFrameId(iframe.contentWindow);
  if (embedderFrameId < 0) {
    throw new Error('Invalid embedder frame');
  }
  return ipcRendererInternal.invoke('GUEST_VIEW_MANAGER_CREATE_AND_ATTACH_GUEST',
    embedderFrameId, elementInstanceId, params);
};

exports.detachGuest = function (guestInstanceId) {
  return ipcRendererUtils.invokeSync('GUEST_VIEW_MANAGER_DETACH_GUEST', guestInstanceId);
};

exports.invoke = function (guestInstanceId, method, args) {
  return ipcRendererInternal.invoke('GUEST_VIEW_MANAGER_CALL', guestInstanceId, method, args);
};

exports.invokeSync = function (guestInstanceId, method, args) {
  return ipcRendererUtils.invokeSync('GUEST_VIEW_MANAGER_CALL', guestInstanceId, method, args);
};

exports.propertyGet = function (guestInstanceId, name) {
  return ipcRendererUtils.invokeSync('GUEST_VIEW_MANAGER_PROPERTY_GET', guestInstanceId, name);
};

exports.propertySet = function (guestInstanceId, name, value) {
  return ipcRendererUtils.invokeSync('GUEST_VIEW_MANAGER_PROPERTY_SET', guestInstanceId, name, value);
};
