/*
 * Holds a JavaScript object through a strong V8 global handle and hands it out as short-lived
 * locals. The converter builds one from a script value.
 */
#include "shell/common/gin_helper/persistent_dictionary.h"

namespace gin_helper {

PersistentDictionary::PersistentDictionary() = default;

PersistentDictionary::PersistentDictionary(v8::Isolate* isolate,
                                           v8::Local<v8::Object> object)
    : isolate_(isolate), handle_(isolate, object) {}

// v8::Global cannot be copied, so a copy creates a second handle to the same object.
PersistentDictionary::PersistentDictionary(const PersistentDictionary& other)
    : isolate_(other.isolate_) {
  if (!other.handle_.IsEmpty())
    handle_.Reset(isolate_, other.handle_);
}

PersistentDictionary& PersistentDictionary::operator=(
    const PersistentDictionary& other) {
  // Reset drops the old handle before reading the other, so self-assignment would lose the object.
  if (this == &other)
    return *this;
  isolate_ = other.isolate_;
  if (other.handle_.IsEmpty())
    handle_.Reset();
  else
    handle_.Reset(isolate_, other.handle_);
  return *this;
}

PersistentDictionary::~PersistentDictionary() = default;

v8::Local<v8::Object> PersistentDictionary::GetHandle() const {
  if (handle_.IsEmpty())
    return v8::Local<v8::Object>();
  // The new local belongs to the caller's handle scope, so one must be open.
  return v8::Local<v8::Object>::New(isolate_, handle_);
}

}  // namespace gin_helper

namespace gin {

bool Converter<gin_helper::PersistentDictionary>::FromV8(
    v8::Isolate* isolate,
    v8::Local<v8::Value> val,
    gin_helper::PersistentDictionary* out) {
  // On failure `out` is left untouched. Arrays and functions count as objects too.
  if (val.IsEmpty() || !val->IsObject())
    return false;
  *out = gin_helper::PersistentDictionary(isolate, val.As<v8::Object>());
  return true;
}

}  // namespace gin
