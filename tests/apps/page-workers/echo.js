// Answers each message with what it got and what its scope looks like.
self.onmessage = (e) => {
  postMessage({ got: e.data, name: self.name, file: location.pathname.split('/').pop(),
    document: typeof document, window: typeof window, selfIsGlobal: self === globalThis });
};
