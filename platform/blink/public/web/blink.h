#ifndef BLINK_PUBLIC_WEB_BLINK_H_
#define BLINK_PUBLIC_WEB_BLINK_H_

#include <string>

#include "url/origin.h"
#include "v8.h"

namespace node {
class MultiIsolatePlatform;
}

namespace blink {

// The isolate of the renderer's main thread, which every frame of the
// process uses; null outside a renderer (and before its set-up).
v8::Isolate* MainThreadIsolate();
void SetMainThreadIsolate(v8::Isolate* isolate);
// The script engine's platform that isolate runs on (Node's), so that the
// embedder's Node environments in its contexts share it; null likewise.
node::MultiIsolatePlatform* MainThreadPlatform();
void SetMainThreadPlatform(node::MultiIsolatePlatform* platform);
// Where the array buffers of the process's isolates (the main thread's and
// each worker's) come from, so that they share the renderer's limit; null
// for the default one.
v8::ArrayBuffer::Allocator* RendererArrayBufferAllocator();
void SetRendererArrayBufferAllocator(v8::ArrayBuffer::Allocator* allocator);

// What an isolated world is called in tools and which origin its contexts
// take, for every frame of the process.
struct IsolatedWorldInfo {
  url::Origin security_origin;
  std::string human_readable_name;
};
void SetIsolatedWorldInfo(int world_id, const IsolatedWorldInfo& info);
// The info set for `world_id`, or null.
const IsolatedWorldInfo* GetIsolatedWorldInfo(int world_id);

// The engine's own import() and import.meta for the contexts of its
// frames (a context of no live frame rejects the import), for an embedder
// that installs the isolate's hooks itself and routes some contexts
// elsewhere.
v8::MaybeLocal<v8::Promise> HostImportModuleDynamically(
    v8::Local<v8::Context> context, v8::Local<v8::Data> host_defined_options,
    v8::Local<v8::Value> resource_name, v8::Local<v8::String> specifier,
    v8::Local<v8::FixedArray> import_assertions);
void HostInitializeImportMetaObject(v8::Local<v8::Context> context,
                                    v8::Local<v8::Module> module,
                                    v8::Local<v8::Object> meta);

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_BLINK_H_
