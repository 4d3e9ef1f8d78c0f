#ifndef BLINK_RENDERER_CORE_INDEXEDDB_WORKER_IDB_BACKEND_H_
#define BLINK_RENDERER_CORE_INDEXEDDB_WORKER_IDB_BACKEND_H_

#include "v8.h"

namespace blink {

class IDBBackend;

// The finder of a dedicated worker's context: IndexedDB through its
// owner's (the page's frame, or the parent worker's way there), each call
// a task on the owner's thread and each answer one back on the worker's.
IDBBackend* WorkerIDBBackend(v8::Local<v8::Context> context);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_INDEXEDDB_WORKER_IDB_BACKEND_H_
