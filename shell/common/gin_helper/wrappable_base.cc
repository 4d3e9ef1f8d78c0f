/*
 * Links a native object and its JavaScript wrapper in both directions: a raw pointer in the
 * wrapper's field 0 and a weak global handle back. InitWithWrapper() sets both. If the wrapper is
 * collected, two weak callbacks run in turn and the second deletes the object; if native code
 * deletes the object first, the destructor empties the field. MarkDestroyed() also empties it but
 * keeps the wrapper, and leaves the deletion to the owner.
 */
#include "shell/common/gin_helper/wrappable_base.h"

#include "base/check.h"
#include "gin/arguments.h"
#include "shell/common/gin_helper/dictionary.h"

namespace gin_helper {

WrappableBase::WrappableBase() = default;

WrappableBase::~WrappableBase() {
  // Empty if nothing was attached or if FirstWeakCallback() already reset the handle; in that case
  // there is no wrapper left to touch.
  if (!wrapper_.IsEmpty()) {
    v8::HandleScope handle_scope(isolate_);
    // Script may still hold the wrapper. With a null field, FromWrapper() gives null and not a
    // dangling pointer.
    GetWrapper()->SetAlignedPointerInInternalField(0, nullptr);
    wrapper_.ClearWeak();
    wrapper_.Reset();
  }
  isolate_ = nullptr;
}

v8::Local<v8::Object> WrappableBase::GetWrapper() const {
  if (wrapper_.IsEmpty())
    return v8::Local<v8::Object>();
  return v8::Local<v8::Object>::New(isolate_, wrapper_);
}

// static
WrappableBase* WrappableBase::FromWrapper(v8::Isolate* isolate,
                                          v8::Local<v8::Value> value) {
  if (value.IsEmpty() || !value->IsObject())
    return nullptr;
  v8::Local<v8::Object> object = value.As<v8::Object>();
  if (object->InternalFieldCount() != 1)
    return nullptr;
  return static_cast<WrappableBase*>(
      object->GetAlignedPointerFromInternalField(0));
}

void WrappableBase::InitWithWrapper(v8::Isolate* isolate,
                                    v8::Local<v8::Object> wrapper) {
  CHECK(wrapper_.IsEmpty()) << "a wrapper is already attached";
  CHECK_EQ(1, wrapper->InternalFieldCount())
      << "the wrapper must have exactly one internal field";
  isolate_ = isolate;
  wrapper->SetAlignedPointerInInternalField(0, this);
  wrapper_.Reset(isolate, wrapper);
  wrapper_.SetWeak(this, &WrappableBase::FirstWeakCallback,
                   v8::WeakCallbackType::kInternalFields);

  // Scripts may give the class's prototype an "_init" to run on every new
  // object. Its result is ignored; an exception it throws stays pending for
  // the script that made the object, and does not stop the attaching.
  v8::Local<v8::Function> init;
  Dictionary wrapper_dict(isolate, wrapper);
  if (wrapper_dict.Get("_init", &init)) {
    v8::MaybeLocal<v8::Value> result =
        init->Call(isolate->GetCurrentContext(), wrapper, 0, nullptr);
    (void)result;
  }

  AfterInit(isolate);
}

void WrappableBase::InitFromConstructorCall(gin::Arguments* args) {
  InitWithWrapper(args->isolate(), args->GetHolder());
}

void WrappableBase::MarkDestroyed() {
  if (wrapper_.IsEmpty())
    return;
  v8::HandleScope handle_scope(isolate_);
  GetWrapper()->SetAlignedPointerInInternalField(0, nullptr);
  wrapper_.ClearWeak();
}

// static
void WrappableBase::FirstWeakCallback(
    const v8::WeakCallbackInfo<WrappableBase>& data) {
  WrappableBase* wrappable = data.GetParameter();
  // V8 requires the first pass to reset the handle and allows no other API calls there, so the
  // delete, which runs derived destructors, waits for the second pass.
  wrappable->wrapper_.Reset();
  data.SetSecondPassCallback(&WrappableBase::SecondWeakCallback);
}

// static
void WrappableBase::SecondWeakCallback(
    const v8::WeakCallbackInfo<WrappableBase>& data) {
  delete data.GetParameter();
}

}  // namespace gin_helper
