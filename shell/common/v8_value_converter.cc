#include "shell/common/v8_value_converter.h"

#include <string.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gin/converter.h"
#include "node.h"
#include "node_buffer.h"

namespace kestrune {

// The objects on the path from the root to the value being converted, and
// the depth, so that cycles and runaway nesting end the descent.
class V8ValueConverter::FromV8State {
 public:
  explicit FromV8State(v8::Local<v8::Context> context) : context_(context) {}

  v8::Local<v8::Context> context() const { return context_; }

  // False when the depth limit is reached.
  bool Enter() {
    if (depth_ >= kMaxRecursionDepth)
      return false;
    ++depth_;
    return true;
  }
  void Leave() { --depth_; }

  bool IsOnPath(v8::Local<v8::Object> object) const {
    for (const v8::Local<v8::Object>& ancestor : path_) {
      if (ancestor->StrictEquals(object))
        return true;
    }
    return false;
  }
  void Push(v8::Local<v8::Object> object) { path_.push_back(object); }
  void Pop() { path_.pop_back(); }

 private:
  v8::Local<v8::Context> context_;
  int depth_ = 0;
  std::vector<v8::Local<v8::Object>> path_;
};

V8ValueConverter::V8ValueConverter() = default;
V8ValueConverter::~V8ValueConverter() = default;

v8::Local<v8::Value> V8ValueConverter::ToV8Value(
    const base::Value& value,
    v8::Local<v8::Context> context) const {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Context::Scope context_scope(context);
  v8::EscapableHandleScope scope(isolate);
  return scope.Escape(ToV8Impl(isolate, context, value));
}

v8::Local<v8::Value> V8ValueConverter::ToV8Impl(
    v8::Isolate* isolate,
    v8::Local<v8::Context> context,
    const base::Value& value) const {
  switch (value.type()) {
    case base::Value::Type::NONE:
      return v8::Null(isolate);
    case base::Value::Type::BOOLEAN:
      return v8::Boolean::New(isolate, value.GetBool());
    case base::Value::Type::INTEGER:
      return v8::Integer::New(isolate, value.GetInt());
    case base::Value::Type::DOUBLE:
      return v8::Number::New(isolate, value.GetDouble());
    case base::Value::Type::STRING: {
      v8::Local<v8::String> string =
          gin::StringToV8(isolate, value.GetString());
      if (string.IsEmpty())
        return v8::Null(isolate);
      return string;
    }
    case base::Value::Type::BINARY: {
      const base::Value::BlobStorage& blob = value.GetBlob();
      if (node::GetCurrentEnvironment(context)) {
        v8::Local<v8::Object> buffer;
        if (node::Buffer::Copy(isolate,
                               reinterpret_cast<const char*>(blob.data()),
                               blob.size())
                .ToLocal(&buffer)) {
          return buffer;
        }
        return v8::Null(isolate);
      }
      std::unique_ptr<v8::BackingStore> store =
          v8::ArrayBuffer::NewBackingStore(isolate, blob.size());
      if (!blob.empty())
        memcpy(store->Data(), blob.data(), blob.size());
      v8::Local<v8::ArrayBuffer> array_buffer =
          v8::ArrayBuffer::New(isolate, std::move(store));
      return v8::Uint8Array::New(array_buffer, 0, blob.size());
    }
    case base::Value::Type::DICT: {
      v8::Local<v8::Object> object = v8::Object::New(isolate);
      for (const auto [key, child] : value.GetDict()) {
        v8::Local<v8::String> name = gin::StringToV8(isolate, key);
        if (name.IsEmpty())
          continue;
        // A failed property set (for example on a stack overflow) leaves
        // the key out rather than aborting.
        if (object
                ->CreateDataProperty(context, name,
                                     ToV8Impl(isolate, context, child))
                .IsNothing()) {
          break;
        }
      }
      return object;
    }
    case base::Value::Type::LIST: {
      const base::Value::List& list = value.GetList();
      v8::Local<v8::Array> array =
          v8::Array::New(isolate, static_cast<int>(list.size()));
      for (uint32_t i = 0; i < list.size(); ++i) {
        if (array
                ->CreateDataProperty(context, i,
                                     ToV8Impl(isolate, context, list[i]))
                .IsNothing()) {
          break;
        }
      }
      return array;
    }
  }
  return v8::Null(isolate);
}

std::optional<base::Value> V8ValueConverter::FromV8Value(
    v8::Local<v8::Value> value,
    v8::Local<v8::Context> context) const {
  if (value.IsEmpty())
    return std::nullopt;
  v8::Isolate* isolate = context->GetIsolate();
  v8::Context::Scope context_scope(context);
  v8::HandleScope scope(isolate);
  // Getters may throw; their exceptions only drop their properties.
  v8::TryCatch try_catch(isolate);
  FromV8State state(context);
  return FromV8Impl(&state, value, isolate);
}

std::optional<base::Value> V8ValueConverter::FromV8Impl(
    FromV8State* state,
    v8::Local<v8::Value> value,
    v8::Isolate* isolate) const {
  if (value->IsNull())
    return base::Value();
  if (value->IsBoolean())
    return base::Value(value.As<v8::Boolean>()->Value());
  if (value->IsInt32())
    return base::Value(static_cast<int>(value.As<v8::Int32>()->Value()));
  if (value->IsNumber()) {
    double number = value.As<v8::Number>()->Value();
    if (!std::isfinite(number))
      return std::nullopt;
    return base::Value(number);
  }
  if (value->IsString()) {
    std::string text;
    if (!gin::ConvertFromV8(isolate, value, &text))
      return std::nullopt;
    return base::Value(std::move(text));
  }
  if (!value->IsObject() || value->IsFunction())
    return std::nullopt;

  if (value->IsArrayBuffer() || value->IsArrayBufferView()) {
    base::Value::BlobStorage blob;
    if (value->IsArrayBuffer()) {
      std::shared_ptr<v8::BackingStore> store =
          value.As<v8::ArrayBuffer>()->GetBackingStore();
      const uint8_t* data = static_cast<const uint8_t*>(store->Data());
      blob.assign(data, data + store->ByteLength());
    } else {
      v8::Local<v8::ArrayBufferView> view = value.As<v8::ArrayBufferView>();
      blob.resize(view->ByteLength());
      if (!blob.empty())
        view->CopyContents(blob.data(), blob.size());
    }
    return base::Value(std::move(blob));
  }

  v8::Local<v8::Object> object = value.As<v8::Object>();
  if (state->IsOnPath(object))
    return base::Value();
  if (!state->Enter())
    return std::nullopt;
  state->Push(object);
  std::optional<base::Value> result =
      value->IsArray() ? FromV8Array(state, value.As<v8::Array>(), isolate)
                       : FromV8Object(state, object, isolate);
  state->Pop();
  state->Leave();
  return result;
}

std::optional<base::Value> V8ValueConverter::FromV8Array(
    FromV8State* state,
    v8::Local<v8::Array> array,
    v8::Isolate* isolate) const {
  v8::Local<v8::Context> context = state->context();
  base::Value::List list;
  const uint32_t length = array->Length();
  for (uint32_t i = 0; i < length; ++i) {
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::Value> child;
    if (!array->Get(context, i).ToLocal(&child) || try_catch.HasCaught()) {
      if (try_catch.HasTerminated())
        break;
      list.Append(base::Value());
      continue;
    }
    std::optional<base::Value> converted = FromV8Impl(state, child, isolate);
    list.Append(converted ? std::move(*converted) : base::Value());
  }
  return base::Value(std::move(list));
}

std::optional<base::Value> V8ValueConverter::FromV8Object(
    FromV8State* state,
    v8::Local<v8::Object> object,
    v8::Isolate* isolate) const {
  v8::Local<v8::Context> context = state->context();
  base::Value::Dict dict;
  v8::Local<v8::Array> keys;
  {
    v8::TryCatch try_catch(isolate);
    if (!object
             ->GetOwnPropertyNames(context,
                                   static_cast<v8::PropertyFilter>(
                                       v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS),
                                   v8::KeyConversionMode::kConvertToString)
             .ToLocal(&keys)) {
      return base::Value(std::move(dict));
    }
  }
  for (uint32_t i = 0; i < keys->Length(); ++i) {
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::Value> key;
    v8::Local<v8::Value> child;
    std::string key_text;
    if (!keys->Get(context, i).ToLocal(&key) ||
        !gin::ConvertFromV8(isolate, key, &key_text) ||
        !object->Get(context, key).ToLocal(&child) || try_catch.HasCaught()) {
      if (try_catch.HasTerminated())
        break;
      continue;
    }
    std::optional<base::Value> converted = FromV8Impl(state, child, isolate);
    if (converted)
      dict.Set(key_text, std::move(*converted));
  }
  return base::Value(std::move(dict));
}

}  // namespace kestrune
