/*
 * Ties a native object to its JavaScript wrapper and takes the pair apart again. GetWrapperImpl
 * fills the wrapper's two internal fields and makes its handle weak, with a heap token as
 * parameter; FromV8Impl reads the fields back. After a collection the first weak callback only
 * marks the object as dying, and the second deletes it. The destructor can also run before that,
 * so it and the second callback settle through the token which of them frees what.
 */
#include "gin/wrappable.h"

#include "base/check.h"
#include "gin/object_template_builder.h"
#include "gin/per_isolate_data.h"

namespace gin {

namespace internal {

void* FromV8Impl(v8::Isolate* isolate,
                 v8::Local<v8::Value> val,
                 const WrapperInfo* info) {
  if (val.IsEmpty() || !val->IsObject())
    return nullptr;
  // The field count is tested before field 0 is read, since V8 treats reading a field the object
  // lacks as an error; a plain {} stops there.
  v8::Local<v8::Object> obj = val.As<v8::Object>();
  // Only the address in field 0 is compared: objects of other embedders may
  // keep anything there.
  if (obj->InternalFieldCount() != kNumberOfInternalFields ||
      obj->GetAlignedPointerFromInternalField(kWrapperInfoIndex) != info) {
    return nullptr;
  }
  // Null as well once the destructor has cleared field 1, although field 0 still matches.
  return obj->GetAlignedPointerFromInternalField(kEncodedValueIndex);
}

}  // namespace internal

WrappableBase::WrappableBase() = default;

WrappableBase::~WrappableBase() {
  if (!wrapper_.IsEmpty()) {
    v8::HandleScope handle_scope(isolate_);
    v8::Local<v8::Object> wrapper = wrapper_.Get(isolate_);
    wrapper->SetAlignedPointerInInternalField(kEncodedValueIndex, nullptr);
    // No weak callback comes after this.
    wrapper_.Reset();
  }
  if (!token_)
    return;
  // After the first pass the engine still holds the token for the second. Before it, the handle's
  // reset has cancelled the callbacks, so nothing else refers to the token.
  if (dying_)
    token_->object = nullptr;  // The pending second pass frees it.
  else
    delete token_;
}

ObjectTemplateBuilder WrappableBase::GetObjectTemplateBuilder(
    v8::Isolate* isolate) {
  return ObjectTemplateBuilder(isolate, GetTypeName());
}

const char* WrappableBase::GetTypeName() {
  return nullptr;
}

v8::MaybeLocal<v8::Object> WrappableBase::GetWrapperImpl(
    v8::Isolate* isolate,
    const WrapperInfo* info) {
  if (!wrapper_.IsEmpty())
    return v8::MaybeLocal<v8::Object>(wrapper_.Get(isolate));
  // A second wrapper would outlive the deletion already on its way.
  if (dying_)
    return v8::MaybeLocal<v8::Object>();

  PerIsolateData* data = PerIsolateData::From(isolate);
  CHECK(data) << "the isolate has no binding-layer data (no IsolateHolder)";
  v8::Local<v8::ObjectTemplate> templ = data->GetObjectTemplate(info);
  if (templ.IsEmpty()) {
    templ = GetObjectTemplateBuilder(isolate).Build();
    CHECK(!templ.IsEmpty());
    templ->SetInternalFieldCount(kNumberOfInternalFields);
    data->SetObjectTemplate(info, templ);
  }
  CHECK_EQ(kNumberOfInternalFields, templ->InternalFieldCount());

  v8::Local<v8::Object> wrapper;
  // On failure wrapper_ and token_ are still unset, so the destructor has nothing to undo; the
  // caller must not touch the object afterwards.
  if (!templ->NewInstance(isolate->GetCurrentContext()).ToLocal(&wrapper)) {
    // Nothing will ever own this object now.
    delete this;
    return v8::MaybeLocal<v8::Object>();
  }

  wrapper->SetAlignedPointerInInternalField(kWrapperInfoIndex,
                                            const_cast<WrapperInfo*>(info));
  wrapper->SetAlignedPointerInInternalField(kEncodedValueIndex, this);
  isolate_ = isolate;
  wrapper_.Reset(isolate, wrapper);
  token_ = new WeakToken{this};
  wrapper_.SetWeak(token_, &WrappableBase::FirstWeakCallback,
                   v8::WeakCallbackType::kParameter);
  return v8::MaybeLocal<v8::Object>(wrapper);
}

// static
void WrappableBase::FirstWeakCallback(
    const v8::WeakCallbackInfo<WeakToken>& data) {
  WrappableBase* object = data.GetParameter()->object;
  // V8 requires the first pass to reset the handle and allows no other engine calls there, so the
  // deletion waits for the second pass.
  object->wrapper_.Reset();
  object->dying_ = true;
  data.SetSecondPassCallback(&WrappableBase::SecondWeakCallback);
}

// static
void WrappableBase::SecondWeakCallback(
    const v8::WeakCallbackInfo<WeakToken>& data) {
  WeakToken* token = data.GetParameter();
  WrappableBase* object = token->object;
  delete token;
  if (object) {
    // With token_ cleared, the destructor returns early instead of using the token just freed.
    object->token_ = nullptr;
    delete object;
  }
}

}  // namespace gin
