#ifndef BLINK_RENDERER_CORE_INDEXEDDB_INDEXED_DB_BINDINGS_H_
#define BLINK_RENDERER_CORE_INDEXEDDB_INDEXED_DB_BINDINGS_H_

#include "v8.h"

namespace blink {

class IDBBackend;

// Finds the way to the browser of a context; null when the context has no
// storage (an opaque origin) or no way there.
using IDBBackendFinder = IDBBackend* (*)(v8::Local<v8::Context> context);
// Gives `context` the IndexedDB globals (indexedDB, IDBKeyRange, ...),
// made on first use.
void InstallIndexedDB(v8::Local<v8::Context> context, IDBBackendFinder finder);
// The finder of a frame's contexts.
IDBBackend* FrameIDBBackend(v8::Local<v8::Context> context);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_INDEXEDDB_INDEXED_DB_BINDINGS_H_
