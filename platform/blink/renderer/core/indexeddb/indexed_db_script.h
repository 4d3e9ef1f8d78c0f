#ifndef BLINK_RENDERER_CORE_INDEXEDDB_INDEXED_DB_SCRIPT_H_
#define BLINK_RENDERER_CORE_INDEXEDDB_INDEXED_DB_SCRIPT_H_

namespace blink {

// A function expression (native, global) returning IndexedDB's interfaces
// and the factory of the context.
extern const char kIndexedDBScript[];

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_INDEXEDDB_INDEXED_DB_SCRIPT_H_
