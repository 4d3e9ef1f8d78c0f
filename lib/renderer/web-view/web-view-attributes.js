'use strict';

// The attributes of a <webview> element: what each reads as, and what a
// change of partition or src does.

const resolveURL = (url) => (url ? new URL(url, location.href).href : '');

class WebViewAttribute {
  constructor(name, webViewImpl) {
    this.name = name;
    this.webViewImpl = webViewImpl;
    this.ignoreMutation = false;
    // A property set on the element before it became a webview.
    this.value = webViewImpl.webviewNode[name] || '';
    this.defineProperty();
  }

  getValue() {
    return this.webViewImpl.webviewNode.getAttribute(this.name) || this.value;
  }

  setValue(value) {
    this.webViewImpl.webviewNode.setAttribute(this.name, value || '');
  }

  setValueIgnoreMutation(value) {
    this.ignoreMutation = true;
    this.setValue(value);
    this.ignoreMutation = false;
  }

  defineProperty() {
    return Object.defineProperty(this.webViewImpl.webviewNode, this.name, {
      get: () => this.getValue(),
      set: (value) => this.setValue(value),
      enumerable: true,
    });
  }

  handleMutation() {}
}

class BooleanAttribute extends WebViewAttribute {
  getValue() {
    return this.webViewImpl.webviewNode.hasAttribute(this.name);
  }

  setValue(value) {
    if (value) {
      this.webViewImpl.webviewNode.setAttribute(this.name, '');
    } else {
      this.webViewImpl.webviewNode.removeAttribute(this.name);
    }
  }
}

class PartitionAttribute extends WebViewAttribute {
  constructor(webViewImpl) {
    super('partition', webViewImpl);
    this.validPartitionId = true;
  }

  handleMutation(oldValue, newValue) {
    newValue = newValue || '';
    if (!this.webViewImpl.beforeFirstNavigation) {
      console.error('The object has already navigated, so its partition cannot be changed.');
      this.setValueIgnoreMutation(oldValue);
      return;
    }
    if (newValue === 'persist:') {
      this.validPartitionId = false;
      console.error('Invalid partition attribute.');
    }
  }
}

class SrcAttribute extends WebViewAttribute {
  constructor(webViewImpl) {
    super('src', webViewImpl);
    this.setupMutationObserver();
  }

  getValue() {
    if (this.webViewImpl.webviewNode.hasAttribute(this.name)) {
      return resolveURL(this.webViewImpl.webviewNode.getAttribute(this.name));
    }
    return this.value;
  }

  setValueIgnoreMutation(value) {
    super.setValueIgnoreMutation(value);
    // Records of this write would read as a re-set of the same src.
    this.observer.takeRecords();
  }

  handleMutation(oldValue, newValue) {
    // Removing or emptying src puts the old value back and navigates
    // nowhere.
    if (!newValue && oldValue) {
      this.setValueIgnoreMutation(oldValue);
      return;
    }
    this.parse();
  }

  // Setting src to what it already is reloads it: only an observer sees
  // that write.
  setupMutationObserver() {
    this.observer = new MutationObserver((mutations) => {
      for (const mutation of mutations) {
        const { oldValue } = mutation;
        const newValue = this.getValue();
        if (oldValue !== newValue) return;
        this.handleMutation(oldValue, newValue);
      }
    });
    this.observer.observe(this.webViewImpl.webviewNode, {
      attributes: true,
      attributeOldValue: true,
      attributeFilter: [this.name],
    });
  }

  parse() {
    const impl = this.webViewImpl;
    if (!impl.elementAttached || !impl.attributes.get('partition').validPartitionId ||
        !this.getValue()) {
      return;
    }
    if (impl.guestInstanceId == null) {
      if (impl.beforeFirstNavigation) {
        impl.beforeFirstNavigation = false;
        impl.createGuest();
      }
      return;
    }
    const options = {};
    const httpreferrer = impl.attributes.get('httpreferrer').getValue();
    if (httpreferrer) options.httpReferrer = httpreferrer;
    const useragent = impl.attributes.get('useragent').getValue();
    if (useragent) options.userAgent = useragent;
    impl.webviewNode.loadURL(this.getValue(), options).catch((error) => {
      console.error('Unexpected error while loading URL', error);
    });
  }
}

class HttpReferrerAttribute extends WebViewAttribute {
  constructor(webViewImpl) { super('httpreferrer', webViewImpl); }
}

class UserAgentAttribute extends WebViewAttribute {
  constructor(webViewImpl) { super('useragent', webViewImpl); }
}

class PreloadAttribute extends WebViewAttribute {
  constructor(webViewImpl) { super('preload', webViewImpl); }

  getValue() {
    if (!this.webViewImpl.webviewNode.hasAttribute(this.name)) return this.value;
    const preload = resolveURL(this.webViewImpl.webviewNode.getAttribute(this.name));
    if (preload && !preload.startsWith('file:')) {
      console.error('Only "file:" protocol is supported in "preload" attribute.');
      return '';
    }
    return preload;
  }
}

class BlinkFeaturesAttribute extends WebViewAttribute {
  constructor(webViewImpl) { super('blinkfeatures', webViewImpl); }
}

class DisableBlinkFeaturesAttribute extends WebViewAttribute {
  constructor(webViewImpl) { super('disableblinkfeatures', webViewImpl); }
}

class WebPreferencesAttribute extends WebViewAttribute {
  constructor(webViewImpl) { super('webpreferences', webViewImpl); }
}

// The bounds of an autosized element, in CSS pixels.
class SizeAttribute extends WebViewAttribute {
  handleMutation() {
    this.webViewImpl.applyAutoSize();
  }
}

// In the order the element observes them.
function makeAttributes(webViewImpl) {
  const attributes = new Map();
  const add = (attribute) => attributes.set(attribute.name, attribute);
  add(new PartitionAttribute(webViewImpl));
  add(new SrcAttribute(webViewImpl));
  add(new HttpReferrerAttribute(webViewImpl));
  add(new UserAgentAttribute(webViewImpl));
  for (const name of ['nodeintegration', 'nodeintegrationinsubframes', 'plugins',
    'disablewebsecurity', 'allowpopups']) {
    add(new BooleanAttribute(name, webViewImpl));
  }
  add(new PreloadAttribute(webViewImpl));
  add(new BlinkFeaturesAttribute(webViewImpl));
  add(new DisableBlinkFeaturesAttribute(webViewImpl));
  add(new WebPreferencesAttribute(webViewImpl));
  add(new BooleanAttribute('autosize', webViewImpl));
  for (const name of ['minwidth', 'minheight', 'maxwidth', 'maxheight']) {
    add(new SizeAttribute(name, webViewImpl));
  }
  return attributes;
}

const observedAttributes = ['partition', 'src', 'httpreferrer', 'useragent',
  'nodeintegration', 'nodeintegrationinsubframes', 'plugins', 'disablewebsecurity',
  'allowpopups', 'preload', 'blinkfeatures', 'disableblinkfeatures', 'webpreferences',
  'autosize', 'minwidth', 'minheight', 'maxwidth', 'maxheight'];

module.exports = { makeAttributes, observedAttributes };
