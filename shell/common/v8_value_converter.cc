/*
 * Turns base::Value trees into JavaScript values by recursion, and hands the opposite direction to
 * content::V8ValueConverter. ToV8Value() enters the target context and opens one handle scope;
 * ToV8Impl() relies on both and calls itself for the children of dictionaries and lists. Parts
 * that cannot be built become null or are left out, so ToV8Impl() returns a value even when a part
 * fails.
 */
#include "shell/common/v8_value_converter.h"

#include <string.h>

#include <string>
#include <utility>

#include "gin/converter.h"
#include "node.h"
#include "node_buffer.h"

namespace kestrune {

V8ValueConverter::V8ValueConverter() = default;
V8ValueConverter::~V8ValueConverter() = default;

v8::Local<v8::Value> V8ValueConverter::ToV8Value(
    const base::Value& value,
    v8::Local<v8::Context> context) const {
  v8::Isolate* isolate = context->GetIsolate();
  // New objects and arrays take their prototypes from the entered context, so it must be entered
  // before ToV8Impl() builds anything.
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
      // A Buffer can be made only where Node is set up in the context. Both branches copy the
      // bytes, so the result does not depend on the lifetime of `value`.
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
      // CreateDataProperty() below defines an own property without running setters, so a key such
      // as "__proto__" becomes plain data and leaves the prototype alone.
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
          // The keys after the failed one are left out too; those already set stay.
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
          // The array was created at full length, so stopping early leaves holes: a list of 3 that
          // fails at index 1 still has length 3, with only index 0 set.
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
  return content::V8ValueConverter::FromV8Value(value, context);
}

}  // namespace kestrune
