/*
 * Reads and writes properties of a JavaScript object by UTF-8 key, using the isolate's current
 * context. Copies of a dictionary share the same object, and the handle lives only as long as its
 * handle scope.
 */
#include "gin/dictionary.h"

namespace gin {

Dictionary::Dictionary() = default;

Dictionary::Dictionary(v8::Isolate* isolate) : isolate_(isolate) {}

Dictionary::Dictionary(v8::Isolate* isolate, v8::Local<v8::Object> object)
    : isolate_(isolate), object_(object) {}

Dictionary::Dictionary(const Dictionary& other) = default;

Dictionary& Dictionary::operator=(const Dictionary& other) = default;

Dictionary::~Dictionary() = default;

// static
Dictionary Dictionary::CreateEmpty(v8::Isolate* isolate) {
  return Dictionary(isolate, v8::Object::New(isolate));
}

bool Dictionary::GetValue(std::string_view key,
                          v8::Local<v8::Value>* out) const {
  // Tested first, since a default-constructed dictionary has neither an object nor an isolate to
  // work with.
  if (object_.IsEmpty())
    return false;
  v8::Local<v8::String> v8_key = StringToV8(isolate_, key);
  if (v8_key.IsEmpty())
    return false;
  // False when the read throws, as a getter may; a missing property succeeds and yields undefined.
  return object_->Get(isolate_->GetCurrentContext(), v8_key).ToLocal(out);
}

bool Dictionary::SetValue(std::string_view key, v8::Local<v8::Value> val) {
  if (object_.IsEmpty())
    return false;
  v8::Local<v8::String> v8_key = StringToV8(isolate_, key);
  if (v8_key.IsEmpty())
    return false;
  // Set can run a setter, so a throw there also comes back as false.
  return object_->Set(isolate_->GetCurrentContext(), v8_key, val)
      .FromMaybe(false);
}

v8::Local<v8::Value> Converter<Dictionary>::ToV8(v8::Isolate* isolate,
                                                 const Dictionary& val) {
  if (val.IsEmpty())
    return v8::Local<v8::Value>();
  return val.GetHandle();
}

bool Converter<Dictionary>::FromV8(v8::Isolate* isolate,
                                   v8::Local<v8::Value> val,
                                   Dictionary* out) {
  if (val.IsEmpty() || !val->IsObject())
    return false;
  *out = Dictionary(isolate, val.As<v8::Object>());
  return true;
}

}  // namespace gin
