'use strict';

// The <webview> custom element: defined once per page, after the document
// left the "loading" state.

const { WebViewImpl } = require('./web-view-impl');
const { observedAttributes } = require('./web-view-attributes');
const { syncMethods, asyncMethods, properties } = require('../../common/web-view-methods');

function defineWebViewElement(hooks) {
  // Page scripts never get hold of an element's internals.
  const internals = new WeakMap();
  const implOf = (element) => {
    const impl = internals.get(element);
    if (!impl) throw new TypeError('Illegal invocation');
    return impl;
  };

  class WebViewElement extends HTMLElement {
    static get observedAttributes() {
      return observedAttributes;
    }

    constructor() {
      super();
      internals.set(this, new WebViewImpl(this, hooks));
    }

    getWebContentsId() {
      return implOf(this).getWebContentsIdOrThrow();
    }

    connectedCallback() {
      const impl = implOf(this);
      if (impl.elementAttached) return;
      hooks.guestViewInternal.registerEvents(impl.viewInstanceId, {
        dispatchEvent: (eventName, props) => impl.dispatchEvent(eventName, props),
      });
      impl.elementAttached = true;
      impl.attributes.get('src').parse();
    }

    attributeChangedCallback(name, oldValue, newValue) {
      implOf(this).handleAttributeMutation(name, oldValue, newValue);
    }

    disconnectedCallback() {
      const impl = implOf(this);
      hooks.guestViewInternal.deregisterEvents(impl.viewInstanceId);
      if (impl.guestInstanceId != null) {
        hooks.guestViewInternal.detachGuest(impl.guestInstanceId);
      }
      impl.elementAttached = false;
      impl.reset();
    }

    focus() {
      implOf(this).internalElement.contentWindow.focus();
    }
  }

  for (const method of syncMethods) {
    WebViewElement.prototype[method] = function (...args) {
      const id = implOf(this).getWebContentsIdOrThrow();
      return hooks.guestViewInternal.invokeSync(id, method, args);
    };
  }
  for (const method of asyncMethods) {
    WebViewElement.prototype[method] = function (...args) {
      const id = implOf(this).getWebContentsIdOrThrow();
      return hooks.guestViewInternal.invoke(id, method, args);
    };
  }
  for (const property of properties) {
    Object.defineProperty(WebViewElement.prototype, property, {
      get() {
        const id = implOf(this).getWebContentsIdOrThrow();
        return hooks.guestViewInternal.propertyGet(id, property);
      },
      set(value) {
        const id = implOf(this).getWebContentsIdOrThrow();
        hooks.guestViewInternal.propertySet(id, property, value);
      },
      enumerable: true,
    });
  }
  return WebViewElement;
}

function setupWebView(hooks) {
  const onReadyStateChange = () => {
    if (document.readyState === 'loading') return;
    window.removeEventListener('readystatechange', onReadyStateChange, true);
    const WebViewElement = defineWebViewElement(hooks);
    hooks.allowGuestViewElementDefinition(window, () => {
      window.customElements.define('webview', WebViewElement);
      window.WebView = WebViewElement;
      // The registry keeps what it read; the page cannot call them.
      delete WebViewElement.prototype.connectedCallback;
      delete WebViewElement.prototype.disconnectedCallback;
      delete WebViewElement.prototype.attributeChangedCallback;
      delete WebViewElement.observedAttributes;
    });
  };
  window.addEventListener('readystatechange', onReadyStateChange, true);
}

module.exports = { setupWebView };
