// Lives in the isolated world: the main world must not see it.
globalThis.preloadGlobal = 'preload';
