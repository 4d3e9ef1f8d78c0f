'use strict';

// A page's framework messages on the main process side: the events its
// native object emits become ipcMain, page `ipc` and frame `ipc` events and
// invoke calls; and the page object's methods that send into the page.

const { IpcMainImpl } = require('./ipc-main-impl');
const { ipcMainInternal } = require('./ipc-main-internal');
const ipcMain = require('./api/ipc-main');
const { MessagePortMain } = require('./message-port-main');
const webFrameMain = require('./api/web-frame-main');

const frameBinding = process._linkedBinding('kestrune_browser_web_frame_main');

function addSenderToEvent(event, sender) {
  event.sender = sender;
  const { processId, frameId } = event;
  Object.defineProperty(event, 'senderFrame', {
    get: () => webFrameMain.fromId(processId, frameId),
  });
}

function addReplyToEvent(event) {
  const { processId, frameId } = event;
  event.reply = (channel, ...args) => {
    event.sender.sendToFrame([processId, frameId], channel, ...args);
  };
}

function frameOfEvent(event) {
  if (!event.processId || !event.frameId) return null;
  return frameBinding.fromIdOrNull(event.processId, event.frameId) || null;
}

function emitOnIpcTargets(frame, contents, channel, event, ...args) {
  if (frame) frame.ipc.emit(channel, event, ...args);
  contents.ipc.emit(channel, event, ...args);
  ipcMain.emit(channel, event, ...args);
}

function sendInvokeError(event, channel, error) {
  console.error(`Error occurred in handler for '${channel}':`, error);
  event._replyChannel.sendReply({ error: String(error) });
}

// Wires the page object's message events; called once per page object.
function setupIpc(contents) {
  if (!Object.prototype.hasOwnProperty.call(contents, 'ipc')) {
    Object.defineProperty(contents, 'ipc', { value: new IpcMainImpl() });
  }

  contents.on('-ipc-message', function (event, internal, channel, args) {
    addSenderToEvent(event, this);
    if (internal) {
      ipcMainInternal.emit(channel, event, ...args);
      return;
    }
    addReplyToEvent(event);
    this.emit('ipc-message', event, channel, ...args);
    emitOnIpcTargets(frameOfEvent(event), this, channel, event, ...args);
  });

  contents.on('-ipc-invoke', async function (event, internal, channel, args) {
    addSenderToEvent(event, this);
    const frame = internal ? null : frameOfEvent(event);
    const owners = internal ? [ipcMainInternal] : [frame && frame.ipc, this.ipc, ipcMain];
    const owner = owners.find((o) => o && o._invokeHandlers.has(channel));
    if (!owner) {
      sendInvokeError(event, channel, new Error(`No handler registered for '${channel}'`));
      return;
    }
    try {
      const result = await owner._invokeHandlers.get(channel)(event, ...args);
      event._replyChannel.sendReply({ result });
    } catch (error) {
      sendInvokeError(event, channel, error);
    }
  });

  contents.on('-ipc-message-sync', function (event, internal, channel, args) {
    addSenderToEvent(event, this);
    Object.defineProperty(event, 'returnValue', {
      set: (value) => event._replyChannel.sendReply(value),
      get: () => undefined,
    });
    if (internal) {
      ipcMainInternal.emit(channel, event, ...args);
      return;
    }
    addReplyToEvent(event);
    const frame = frameOfEvent(event);
    if (this.listenerCount('ipc-message-sync') === 0 &&
        this.ipc.listenerCount(channel) === 0 &&
        ipcMain.listenerCount(channel) === 0 &&
        (!frame || frame.ipc.listenerCount(channel) === 0)) {
      console.warn(`WebContents #${this.id} called ipcRenderer.sendSync() with '${channel}' channel without listeners.`);
    }
    this.emit('ipc-message-sync', event, channel, ...args);
    emitOnIpcTargets(frame, this, channel, event, ...args);
  });

  contents.on('-ipc-ports', function (event, internal, channel, message, ports) {
    addSenderToEvent(event, this);
    event.ports = ports.map((p) => new MessagePortMain(p));
    emitOnIpcTargets(frameOfEvent(event), this, channel, event, message);
  });
}

// The sending methods of the page object's prototype.
function addSendMethods(prototype) {
  prototype.send = function (channel, ...args) {
    return this.mainFrame.send(channel, ...args);
  };
  prototype._sendInternal = function (channel, ...args) {
    return this.mainFrame._sendInternal(channel, ...args);
  };
  prototype.postMessage = function (...args) {
    return this.mainFrame.postMessage(...args);
  };
  prototype.sendToFrame = function (frameId, channel, ...args) {
    let frame;
    if (typeof frameId === 'number') {
      frame = webFrameMain.fromId(this.mainFrame.processId, frameId);
    } else if (Array.isArray(frameId) && frameId.length === 2 &&
               frameId.every((id) => typeof id === 'number')) {
      frame = webFrameMain.fromId(frameId[0], frameId[1]);
    } else {
      throw new Error('Missing required frame argument (must be number or [processId, frameId])');
    }
    if (!frame) return false;
    frame.send(channel, ...args);
    return true;
  };
}

module.exports = { setupIpc, addSendMethods };
