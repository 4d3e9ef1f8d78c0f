#ifndef BLINK_RENDERER_BINDINGS_CORE_V8_PER_ISOLATE_DATA_H_
#define BLINK_RENDERER_BINDINGS_CORE_V8_PER_ISOLATE_DATA_H_

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "blink/renderer/platform/bindings/wrapper_type_info.h"
#include "v8.h"

namespace blink {

class DOMWrapperWorld;
class ScriptWrappable;
class WrapperTracer;

// What the engine's bindings keep per isolate: the worlds, the interface
// templates, the collector's tracer and the roots it starts from. Made by
// Ensure() before the first context, torn down by Dispose() before the
// isolate is.
class V8PerIsolateData {
 public:
  static V8PerIsolateData* From(v8::Isolate* isolate);
  static V8PerIsolateData& Ensure(v8::Isolate* isolate);
  // The same for a worker's isolate, which has no documents: the
  // process-wide hooks of documents (handler attributes, mutation
  // observers, custom elements, modules) stay the page isolate's.
  static V8PerIsolateData& EnsureForWorker(v8::Isolate* isolate);
  // The data of the thread's isolate (a renderer has one), or null.
  static V8PerIsolateData* Current();
  // Releases every wrapper and script value of the isolate.
  static void Dispose(v8::Isolate* isolate);

  v8::Isolate* isolate() const { return isolate_; }
  DOMWrapperWorld& MainWorld() { return EnsureWorld(0); }
  DOMWrapperWorld& EnsureWorld(int world_id);
  DOMWrapperWorld* FindWorld(int world_id) const;
  template <typename Visit>
  void ForEachWorld(Visit visit) const {
    for (const auto& [id, world] : worlds_)
      visit(*world);
  }

  // The function template of an interface (made and cached on first use).
  v8::Local<v8::FunctionTemplate> InterfaceTemplate(
      const WrapperTypeInfo* info);
  // An isolate-wide private key for hidden values.
  v8::Local<v8::Private> PrivateKey(const char* name);

  WrapperTracer& tracer() { return *tracer_; }
  // Objects kept alive for script by something outside script (a frame's
  // window and document).
  void AddRoot(ScriptWrappable* object) { roots_.insert(object); }
  void RemoveRoot(ScriptWrappable* object) { roots_.erase(object); }
  // Makes `object` a root or lets it go as `keep` says, when `*kept` (its
  // state so far) says otherwise, and records the new state there.
  void SetRoot(ScriptWrappable* object, bool keep, bool* kept) {
    if (keep == *kept) return;
    *kept = keep;
    if (keep)
      AddRoot(object);
    else
      RemoveRoot(object);
  }
  const std::set<ScriptWrappable*>& roots() const { return roots_; }

 private:
  V8PerIsolateData(v8::Isolate* isolate, bool has_documents);
  ~V8PerIsolateData();

  v8::Isolate* isolate_;
  std::map<int, std::unique_ptr<DOMWrapperWorld>> worlds_;
  std::vector<v8::Eternal<v8::FunctionTemplate>> templates_;
  std::map<std::string, v8::Eternal<v8::Private>> private_keys_;
  std::unique_ptr<WrapperTracer> tracer_;
  std::set<ScriptWrappable*> roots_;
  bool has_documents_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_V8_PER_ISOLATE_DATA_H_
