/*
 * Keeps one record of binding state per isolate, found through a table private to the thread.
 * Ensure or EnsureForWorker creates the record on first request, and the constructor makes it the
 * thread's current one; only the page variant connects the document hooks. Worlds, interface
 * templates and private keys are then filled in on demand and kept until Dispose, which must run
 * while the isolate is still alive because it releases handles in it. Closures queued by the
 * schedulers are tracked separately, so Dispose can free those that never ran.
 */
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"

#include <set>
#include <unordered_map>

#include "base/check.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/stack_trace.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_event_listener.h"
#include "blink/renderer/core/dom/custom_element.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/mutation_observer.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/script/modulator.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/bindings/core/wrapper_tracer.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {

// Per thread: a worker's isolate lives on its own thread.
std::unordered_map<v8::Isolate*, V8PerIsolateData*>& Instances() {
  static thread_local std::unordered_map<v8::Isolate*, V8PerIsolateData*>
      instances;
  return instances;
}

// Starting call handler of an interface template, so script calling the interface throws unless
// the install step sets another handler. Instantiating the instance template from C++ does not
// come through here.
void IllegalConstructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  bindings::ThrowIllegalConstructor(info);
}

// onclick="..." and friends: compiled lazily, in the main world.
void HandlerAttributeChanged(Element& element, const std::string& type,
                             const std::optional<std::string>& code) {
  // Dispose leaves this hook installed, so a call after it finds no current data and is ignored.
  V8PerIsolateData* data = V8PerIsolateData::Current();
  if (!data)
    return;
  DOMWrapperWorld* main_world = &data->MainWorld();
  if (!code) {
    element.SetAttributeEventListener(type, nullptr, main_world);
    return;
  }
  element.SetAttributeEventListener(
      type,
      JSEventHandler::CreateFromAttribute(data->isolate(), main_world, &element,
                                          *code, element.GetDocument().URL(), 1),
      main_world);
}

thread_local V8PerIsolateData* g_current = nullptr;

// Closures queued as microtasks and not run yet: an isolate that goes
// first never runs them, so they are freed with it.
std::set<std::function<void()>*>& PendingMicrotasks() {
  static thread_local std::set<std::function<void()>*> pending;
  return pending;
}

void RunQueuedFunction(void* data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  // Taken out before the closure runs: from here the unique_ptr owns it, and Dispose must not
  // delete it a second time.
  PendingMicrotasks().erase(fn);
  std::unique_ptr<std::function<void()>> owned(fn);
  (*owned)();
}

// Mutation records and custom element reactions wait for the microtask
// checkpoint of the isolate's queue.
std::function<void(std::function<void()>)> MicrotaskScheduler(
    v8::Isolate* isolate) {
  return [isolate](std::function<void()> fn) {
    // The microtask API takes a plain function and a void pointer, so the closure moves to the
    // heap and is owned by the pending set until it runs.
    auto* queued = new std::function<void()>(std::move(fn));
    PendingMicrotasks().insert(queued);
    isolate->EnqueueMicrotask(RunQueuedFunction, queued);
  };
}

}  // namespace

V8PerIsolateData* V8PerIsolateData::Current() {
  return g_current;
}

// The template table gets its full size here, one slot per interface index, and must not be
// resized later: InterfaceTemplate holds a reference to a slot while it recurses.
V8PerIsolateData::V8PerIsolateData(v8::Isolate* isolate, bool has_documents)
    : isolate_(isolate),
      templates_(kWrapperTypeInfoCount),
      tracer_(std::make_unique<WrapperTracer>(isolate)),
      has_documents_(has_documents) {
  InstallStackTraceFormatting(isolate);
  // Set before the hooks go in, because the handler attribute hook finds its isolate through
  // Current().
  g_current = this;
  // The document hooks are process-wide: only the page's isolate sets them.
  if (!has_documents)
    return;
  Modulator::InstallIsolateHooks(isolate);
  Element::SetHandlerAttributeHook(&HandlerAttributeChanged);
  MutationObserver::SetMicrotaskScheduler(MicrotaskScheduler(isolate));
  CustomElement::SetMicrotaskScheduler(MicrotaskScheduler(isolate));
}

// Defined here rather than in the header, where the world and tracer types are only declared and
// their unique_ptrs could not be destroyed.
V8PerIsolateData::~V8PerIsolateData() = default;

V8PerIsolateData* V8PerIsolateData::From(v8::Isolate* isolate) {
  auto& instances = Instances();
  auto it = instances.find(isolate);
  return it == instances.end() ? nullptr : it->second;
}

V8PerIsolateData& V8PerIsolateData::Ensure(v8::Isolate* isolate) {
  if (V8PerIsolateData* data = From(isolate))
    return *data;
  auto* data = new V8PerIsolateData(isolate, true);
  Instances()[isolate] = data;
  return *data;
}

// The first call for an isolate fixes its kind. A worker must come here before anything calls
// Ensure(), as wrapper creation does; otherwise the isolate is registered as a page's and this
// returns that record unchanged.
V8PerIsolateData& V8PerIsolateData::EnsureForWorker(v8::Isolate* isolate) {
  if (V8PerIsolateData* data = From(isolate))
    return *data;
  auto* data = new V8PerIsolateData(isolate, false);
  Instances()[isolate] = data;
  return *data;
}

void V8PerIsolateData::Dispose(v8::Isolate* isolate) {
  V8PerIsolateData* data = From(isolate);
  if (!data)
    return;
  // Wrappers go while the worlds and the table entry still exist: releasing them unlinks entries
  // from their world, and code run by a release can still look this data up.
  data->roots_.clear();
  for (auto& [id, world] : data->worlds_)
    WrapperStore::ReleaseAllWrappers(isolate, world.get());
  ScriptValueRef::ClearAllForIsolate(isolate);
  Instances().erase(isolate);
  // A worker's record never installed the schedulers, so it must not clear the process-wide ones.
  if (g_current == data && !data->has_documents_) {
    g_current = nullptr;
  } else if (g_current == data) {
    g_current = nullptr;
    MutationObserver::SetMicrotaskScheduler(nullptr);
    CustomElement::SetMicrotaskScheduler(nullptr);
    // The isolate's queue still holds these raw pointers, so no microtask checkpoint may run on it
    // after this.
    for (std::function<void()>* fn : PendingMicrotasks())
      delete fn;
    PendingMicrotasks().clear();
  }
  delete data;
}

DOMWrapperWorld& V8PerIsolateData::EnsureWorld(int world_id) {
  // Indexing inserts an empty pointer for a new id, filled just below. The world itself is on the
  // heap, so its address stays the same as the map grows.
  auto& world = worlds_[world_id];
  if (!world)
    world.reset(new DOMWrapperWorld(world_id));
  return *world;
}

DOMWrapperWorld* V8PerIsolateData::FindWorld(int world_id) const {
  auto it = worlds_.find(world_id);
  return it == worlds_.end() ? nullptr : it->second.get();
}

v8::Local<v8::FunctionTemplate> V8PerIsolateData::InterfaceTemplate(
    const WrapperTypeInfo* info) {
  v8::Eternal<v8::FunctionTemplate>& slot = templates_[info->index];
  if (!slot.IsEmpty())
    return slot.Get(isolate_);
  v8::Local<v8::FunctionTemplate> templ =
      v8::FunctionTemplate::New(isolate_, IllegalConstructor);
  templ->SetClassName(bindings::V8String(isolate_, info->interface_name));
  // WrapperStore keeps the type info and the object pointer in these fields, and rejects objects
  // that have fewer.
  templ->InstanceTemplate()->SetInternalFieldCount(kWrapperFieldCount);
  templ->ReadOnlyPrototype();
  // The parent's template is completed first, recursively: for a chain A, B, C with C the most
  // derived, asking for C finishes A, then B, then C.
  if (info->parent)
    templ->Inherit(InterfaceTemplate(info->parent));
  // Cached before the members go in: an interface may refer to itself.
  slot.Set(isolate_, templ);
  if (info->install)
    info->install(isolate_, templ);
  return templ;
}

v8::Local<v8::Private> V8PerIsolateData::PrivateKey(const char* name) {
  // Keyed by the text of the name, not the pointer, so equal names from different callers share
  // one key.
  v8::Eternal<v8::Private>& slot = private_keys_[name];
  if (slot.IsEmpty()) {
    slot.Set(isolate_, v8::Private::ForApi(isolate_,
                                           bindings::V8String(isolate_, name)));
  }
  return slot.Get(isolate_);
}

}  // namespace blink
