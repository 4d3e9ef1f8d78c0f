'use strict';

// The state of one <webview> element, kept where page scripts cannot
// reach it: its internal frame, its attributes and its guest.

const { makeAttributes } = require('./web-view-attributes');

// Shared by every element of the page: view instance ids and internal
// instance ids come from the same count.
let nextId = 0;
const getNextId = () => ++nextId;

class WebViewImpl {
  constructor(webviewNode, hooks) {
    this.webviewNode = webviewNode;
    this.hooks = hooks;
    this.beforeFirstNavigation = true;
    this.elementAttached = false;
    this.hasFocus = false;
    this.guestInstanceId = undefined;
    this.viewInstanceId = getNextId();

    const shadowRoot = this.webviewNode.attachShadow({ mode: 'open' });
    const style = document.createElement('style');
    style.textContent = ':host { display: flex; }';
    shadowRoot.appendChild(style);
    this.attributes = makeAttributes(this);
    this.internalElement = this.createInternalElement();
    shadowRoot.appendChild(this.internalElement);

    Object.defineProperty(this.webviewNode, 'contentWindow', {
      get: () => this.internalElement.contentWindow,
      enumerable: true,
    });
  }

  createInternalElement() {
    const iframe = document.createElement('iframe');
    iframe.style.flex = '1 1 auto';
    iframe.style.width = '100%';
    iframe.style.border = '0';
    // The engine's flex items keep an iframe's own height: the frame fills
    // its element's box by itself.
    iframe.style.height = '100%';
    this.hooks.setIsWebView(iframe);
    return iframe;
  }

  // After the element left its document: a later connection starts over.
  reset() {
    if (this.guestInstanceId != null) this.guestInstanceId = undefined;
    this.beforeFirstNavigation = true;
    this.attributes.get('partition').validPartitionId = true;
    const old = this.internalElement;
    this.internalElement = this.createInternalElement();
    old.replaceWith(this.internalElement);
  }

  handleAttributeMutation(name, oldValue, newValue) {
    const attribute = this.attributes.get(name);
    if (!attribute || attribute.ignoreMutation) return;
    attribute.handleMutation(oldValue, newValue);
  }

  buildParams() {
    const params = { instanceId: this.viewInstanceId };
    for (const [name, attribute] of this.attributes) params[name] = attribute.getValue();
    return params;
  }

  createGuest() {
    const internalInstanceId = getNextId();
    this.hooks.guestViewInternal.createGuest(this.internalElement, internalInstanceId,
      this.buildParams())
      .then((guestInstanceId) => {
        if (guestInstanceId === -1) {
          this.dispatchEvent('destroyed', {});
          return;
        }
        if (this.elementAttached) {
          this.guestInstanceId = guestInstanceId;
        } else {
          // The element left while its guest was being made.
          this.hooks.guestViewInternal.detachGuest(guestInstanceId);
        }
      }, (error) => {
        console.error(`Error creating guest: ${error && error.message}`);
      });
  }

  dispatchEvent(eventName, props = {}) {
    const event = new Event(eventName);
    Object.assign(event, props);
    this.webviewNode.dispatchEvent(event);
    if (eventName === 'load-commit') {
      this.onLoadCommit(props);
    } else if (eventName === '-focus-change') {
      this.onFocusChange();
    } else if (eventName === '-preferred-size-changed') {
      this.preferredSize = props.size;
      this.applyAutoSize();
    }
  }

  // An autosized element takes the size its guest would like, within its
  // minimum and maximum, and tells the page with "resize".
  applyAutoSize() {
    const size = this.preferredSize;
    if (!size || !this.attributes.get('autosize').getValue()) return;
    const bound = (name, fallback) => {
      const value = Number(this.attributes.get(name).getValue());
      return Number.isFinite(value) && value > 0 ? value : fallback;
    };
    const clamp = (value, min, max) => Math.max(min, Math.min(max, value));
    const newWidth = Math.round(clamp(size.width, bound('minwidth', 0), bound('maxwidth', Infinity)));
    const newHeight = Math.round(clamp(size.height, bound('minheight', 0), bound('maxheight', Infinity)));
    const oldWidth = this.webviewNode.offsetWidth;
    const oldHeight = this.webviewNode.offsetHeight;
    if (newWidth === oldWidth && newHeight === oldHeight) return;
    this.webviewNode.style.width = `${newWidth}px`;
    this.webviewNode.style.height = `${newHeight}px`;
    this.dispatchEvent('resize', { oldWidth, oldHeight, newWidth, newHeight });
  }

  onLoadCommit(props) {
    const src = this.attributes.get('src');
    if (props.isMainFrame && src.getValue() !== props.url) {
      src.setValueIgnoreMutation(props.url);
    }
  }

  onFocusChange() {
    const hasFocus = document.activeElement === this.webviewNode;
    if (hasFocus === this.hasFocus) return;
    this.hasFocus = hasFocus;
    this.dispatchEvent(hasFocus ? 'focus' : 'blur');
  }

  getWebContentsIdOrThrow() {
    if (this.guestInstanceId == null) {
      throw new Error('The WebView must be attached to the DOM and the dom-ready event emitted before this method can be called.');
    }
    return this.guestInstanceId;
  }
}

module.exports = { WebViewImpl };
