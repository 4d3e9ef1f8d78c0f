/*
 * Converts between C++ values and V8 values for native code that talks to script. Going out,
 * numbers and byte vectors become new V8 values; coming in, buffers and object properties are
 * copied into C++ types, so no result depends on a V8 handle staying alive. The two property
 * readers share one lookup and turn a wrong type or a failed read into nullopt.
 */
#include "blink/renderer/modules/native_values.h"

#include <cstring>
#include <memory>
#include <utility>

#include "blink/renderer/bindings/core/v8_binding_helpers.h"

namespace blink {

void SetProperty(v8::Isolate* isolate, v8::Local<v8::Context> context,
                 v8::Local<v8::Object> object, const char* key, v8::Local<v8::Value> value) {
  // Check() ends the process if the store throws, so this suits objects built by native code, not
  // ones whose setters a page controls.
  object->Set(context, bindings::V8String(isolate, key), value).Check();
}

v8::Local<v8::Value> Uint(v8::Isolate* isolate, uint32_t value) {
  // The unsigned form keeps values above 2^31 - 1 positive: 0xFFFFFFFF reaches script as
  // 4294967295, not -1.
  return v8::Integer::NewFromUnsigned(isolate, value);
}

v8::Local<v8::Value> BytesToV8(v8::Isolate* isolate, const std::vector<uint8_t>& bytes) {
  std::unique_ptr<v8::BackingStore> store = v8::ArrayBuffer::NewBackingStore(isolate, bytes.size());
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(store->Data(), bytes.data(), bytes.size());
  return v8::ArrayBuffer::New(isolate, std::move(store));
}

// Tells a wrong type and a zero-length buffer apart in no way: both give an empty vector.
std::vector<uint8_t> BytesOf(v8::Local<v8::Value> value) {
  std::vector<uint8_t> data;
  if (value->IsArrayBufferView()) {
    v8::Local<v8::ArrayBufferView> view = value.As<v8::ArrayBufferView>();
    data.resize(view->ByteLength());
    // Copies just the window the view covers: a 4-byte view at offset 8 of a 16-byte buffer gives
    // bytes 8 to 11.
    if (!data.empty()) view->CopyContents(data.data(), data.size());
  } else if (value->IsArrayBuffer()) {
    // Holding the shared pointer keeps the memory alive until the copy below is done.
    std::shared_ptr<v8::BackingStore> store = value.As<v8::ArrayBuffer>()->GetBackingStore();
    const uint8_t* bytes = static_cast<const uint8_t*>(store->Data());
    data.assign(bytes, bytes + store->ByteLength());
  }
  return data;
}

namespace {

bool PropertyOf(v8::Isolate* isolate, v8::Local<v8::Value> object, const char* key,
                v8::Local<v8::Value>* value) {
  if (!object->IsObject()) return false;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Get() can run a getter, and so page script. If that throws, ToLocal() returns false and the
  // exception is left for the caller.
  return object.As<v8::Object>()->Get(context, bindings::V8String(isolate, key)).ToLocal(value);
}

}  // namespace

std::optional<double> NumberOf(v8::Isolate* isolate, v8::Local<v8::Value> object,
                               const char* key) {
  v8::Local<v8::Value> value;
  // No coercion takes place, so the string "5" gives nullopt. NaN and the infinities do count as
  // numbers, so check the range before narrowing the result.
  if (!PropertyOf(isolate, object, key, &value) || !value->IsNumber()) return std::nullopt;
  return value.As<v8::Number>()->Value();
}

std::optional<std::string> StringOf(v8::Isolate* isolate, v8::Local<v8::Value> object,
                                    const char* key) {
  v8::Local<v8::Value> value;
  if (!PropertyOf(isolate, object, key, &value) || !value->IsString()) return std::nullopt;
  return bindings::ToStdString(isolate, value);
}

}  // namespace blink
