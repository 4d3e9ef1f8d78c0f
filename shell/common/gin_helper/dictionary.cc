#include "shell/common/gin_helper/dictionary.h"

namespace gin_helper {

bool Dictionary::Has(std::string_view key) const {
  if (object_.IsEmpty())
    return false;
  v8::Local<v8::String> v8_key = gin::StringToV8(isolate_, key);
  if (v8_key.IsEmpty())
    return false;
  return object_->Has(isolate_->GetCurrentContext(), v8_key).FromMaybe(false);
}

bool Dictionary::Delete(std::string_view key) {
  if (object_.IsEmpty())
    return false;
  v8::Local<v8::String> v8_key = gin::StringToV8(isolate_, key);
  if (v8_key.IsEmpty())
    return false;
  return object_->Delete(isolate_->GetCurrentContext(), v8_key)
      .FromMaybe(false);
}

bool Dictionary::GetIfPresent(std::string_view key,
                              v8::Local<v8::Value>* out) const {
  if (!Has(key))
    return false;
  return GetValue(key, out);
}

bool Dictionary::SetReadOnlyValue(std::string_view key,
                                  v8::Local<v8::Value> val) {
  if (object_.IsEmpty())
    return false;
  v8::Local<v8::String> v8_key = gin::StringToV8(isolate_, key);
  if (v8_key.IsEmpty())
    return false;
  return object_
      ->DefineOwnProperty(isolate_->GetCurrentContext(), v8_key, val,
                          static_cast<v8::PropertyAttribute>(
                              v8::ReadOnly | v8::DontDelete | v8::DontEnum))
      .FromMaybe(false);
}

}  // namespace gin_helper
