#include "blink/renderer/bindings/core/wrapper_store.h"

#include <algorithm>
#include <new>

#include "base/check.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/bindings/core/wrapper_tracer.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"

namespace blink {

namespace {

// Takes `entry` out of its object's list; returns the object, whose
// reference the caller then drops.
ScriptWrappable* DetachFromObject(WrapperEntry* entry) {
  ScriptWrappable* object = entry->object;
  if (!object)
    return nullptr;
  WrapperList* list = object->wrapper_list();
  auto& entries = list->entries;
  entries.erase(std::remove(entries.begin(), entries.end(), entry),
                entries.end());
  if (entries.empty()) {
    object->set_wrapper_list(nullptr);
    delete list;
  }
  entry->object = nullptr;
  return object;
}

void ReleaseEntry(WrapperEntry* entry) {
  ScriptWrappable* object = DetachFromObject(entry);
  if (entry->world)
    entry->world->RemoveWrapper(entry);
  // Once the wrapper was collected the engine has dropped its traced
  // handle (and may have reused it): it must not be touched again.
  if (!entry->collected)
    entry->traced.Reset();
  entry->weak.Reset();
  delete entry;
  // Last: may free the object and, through it, other wrapped objects.
  if (object)
    object->Release();
}

void SecondPass(const v8::WeakCallbackInfo<WrapperEntry>& data) {
  ReleaseEntry(data.GetParameter());
}

void FirstPass(const v8::WeakCallbackInfo<WrapperEntry>& data) {
  // Only handles may be touched here; the rest waits for the second pass.
  data.GetParameter()->weak.Reset();
  data.GetParameter()->collected = true;
  data.SetSecondPassCallback(SecondPass);
}

}  // namespace

v8::Local<v8::Object> WrapperStore::Find(v8::Isolate* isolate,
                                         const ScriptWrappable* object,
                                         DOMWrapperWorld* world) {
  if (WrapperList* list = object->wrapper_list()) {
    for (WrapperEntry* entry : list->entries) {
      // A wrapper being collected (weak reset) no longer counts.
      if (entry->world == world && !entry->weak.IsEmpty())
        return entry->weak.Get(isolate);
    }
  }
  return v8::Local<v8::Object>();
}

v8::Local<v8::Value> WrapperStore::ToV8(v8::Local<v8::Context> context,
                                        const ScriptWrappable* const_object) {
  v8::Isolate* isolate = context->GetIsolate();
  if (!const_object)
    return v8::Null(isolate);
  auto* object = const_cast<ScriptWrappable*>(const_object);
  DOMWrapperWorld* world = ScriptState::WorldOf(context);
  if (!world)
    return v8::Local<v8::Value>();
  v8::Local<v8::Object> existing = Find(isolate, object, world);
  if (!existing.IsEmpty())
    return existing;
  v8::EscapableHandleScope scope(isolate);
  const WrapperTypeInfo* type = object->GetWrapperTypeInfo();
  if (type == &kWindowWrapperTypeInfo) {
    // A window's wrapper is the global proxy of its frame's context in the
    // world: made with that context, never as a plain object.
    LocalFrame* frame = static_cast<LocalDOMWindow*>(object)->frame();
    if (!frame || static_cast<LocalDOMWindow*>(object) != frame->DomWindow() ||
        !frame->GetScriptState(world->id()))
      return v8::Null(isolate);
    return scope.Escape(Find(isolate, object, world));
  }
  const WrapperTypeInfo* info = object->GetWrapperTypeInfo();
  v8::Local<v8::FunctionTemplate> templ =
      V8PerIsolateData::Ensure(isolate).InterfaceTemplate(info);
  v8::Local<v8::Object> wrapper;
  v8::Local<v8::Function> constructor;
  if (!templ->GetFunction(context).ToLocal(&constructor))
    return v8::Local<v8::Value>();
  if (!templ->InstanceTemplate()->NewInstance(context).ToLocal(&wrapper))
    return v8::Local<v8::Value>();
  Associate(isolate, object, info, world, wrapper);
  return scope.Escape(wrapper);
}

void WrapperStore::Associate(v8::Isolate* isolate, ScriptWrappable* object,
                             const WrapperTypeInfo* info,
                             DOMWrapperWorld* world,
                             v8::Local<v8::Object> wrapper) {
  wrapper->SetAlignedPointerInInternalField(
      kWrapperTypeInfoField, const_cast<WrapperTypeInfo*>(info));
  wrapper->SetAlignedPointerInInternalField(kWrapperObjectField, object);
  auto* entry = new WrapperEntry(object, world);
  entry->traced.Reset(isolate, wrapper);
  entry->weak.Reset(isolate, wrapper);
  entry->weak.SetWeak(entry, FirstPass, v8::WeakCallbackType::kParameter);
  object->AddRef();
  WrapperList* list = object->wrapper_list();
  if (!list) {
    list = new WrapperList();
    object->set_wrapper_list(list);
  }
  list->entries.push_back(entry);
  world->AddWrapper(entry);
  V8PerIsolateData::Ensure(isolate).tracer().WrapperCreated(*entry);
}

const WrapperTypeInfo* WrapperStore::TypeOf(v8::Local<v8::Value> value) {
  if (value.IsEmpty() || !value->IsObject())
    return nullptr;
  v8::Local<v8::Object> object = value.As<v8::Object>();
  if (object->InternalFieldCount() < kWrapperFieldCount)
    return nullptr;
  // Fields holding aligned pointers read as small integers; anything else
  // (unset fields, values other embedders keep there) is not ours, and
  // reading it as a pointer would abort.
  if (!object->GetInternalField(kWrapperTypeInfoField)->IsInt32() ||
      !object->GetInternalField(kWrapperObjectField)->IsInt32())
    return nullptr;
  auto* info = static_cast<const WrapperTypeInfo*>(
      object->GetAlignedPointerFromInternalField(kWrapperTypeInfoField));
  if (!info || info->marker != kBlinkWrapperMarker)
    return nullptr;
  return info;
}

ScriptWrappable* WrapperStore::ToScriptWrappable(v8::Local<v8::Value> value,
                                                 const WrapperTypeInfo* info) {
  const WrapperTypeInfo* actual = TypeOf(value);
  if (!actual || (info && !actual->IsSubclassOf(info)))
    return nullptr;
  return static_cast<ScriptWrappable*>(
      value.As<v8::Object>()->GetAlignedPointerFromInternalField(
          kWrapperObjectField));
}

void WrapperStore::ForgetUnreportedHandles(DOMWrapperWorld* world,
                                           uint32_t epoch) {
  for (WrapperEntry* entry = world->first_wrapper(); entry;
       entry = entry->world_next) {
    // Nothing is released: the storage is the engine's already.
    if (!entry->traced.IsEmpty() && entry->trace_epoch != epoch)
      new (&entry->traced) v8::TracedReference<v8::Object>();
  }
}

void WrapperStore::ReleaseAllWrappers(v8::Isolate* isolate,
                                      DOMWrapperWorld* world) {
  while (WrapperEntry* entry = world->first_wrapper()) {
    if (entry->collected) {
      // Its second weak callback may still come: leave the entry to it,
      // with nothing left to release.
      world->RemoveWrapper(entry);
      entry->world = nullptr;
      if (ScriptWrappable* object = DetachFromObject(entry))
        object->Release();
      continue;
    }
    if (!entry->weak.IsEmpty()) {
      // The wrapper object outlives this; it must not point at the engine
      // object any more.
      v8::HandleScope scope(isolate);
      v8::Local<v8::Object> wrapper = entry->weak.Get(isolate);
      wrapper->SetAlignedPointerInInternalField(kWrapperTypeInfoField,
                                                nullptr);
      wrapper->SetAlignedPointerInInternalField(kWrapperObjectField, nullptr);
      entry->weak.ClearWeak();
    }
    ReleaseEntry(entry);
  }
}

}  // namespace blink
