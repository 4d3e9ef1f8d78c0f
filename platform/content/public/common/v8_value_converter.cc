/*
 * Converts a V8 value into a base::Value tree by recursive descent. FromV8Impl() handles scalars
 * and binary data itself and passes arrays and other objects to their own helpers, which call it
 * back for each child. One FromV8State travels through the whole descent to stop cycles and
 * excessive depth. An empty optional means "no value", and the container decides what becomes of
 * it: arrays store null, dictionaries leave the key out.
 */
#include "content/public/common/v8_value_converter.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "gin/converter.h"

namespace content {

namespace {

// The objects on the path from the root to the value being converted, and
// the depth, so that cycles and runaway nesting end the descent.
class FromV8State {
 public:
  explicit FromV8State(v8::Local<v8::Context> context) : context_(context) {}

  v8::Local<v8::Context> context() const { return context_; }

  // False when the depth limit is reached.
  bool Enter() {
    // A refused entry leaves the depth unchanged, so Leave() may be called just after a successful
    // Enter().
    if (depth_ >= V8ValueConverter::kMaxRecursionDepth)
      return false;
    ++depth_;
    return true;
  }
  void Leave() { --depth_; }

  // Compares identity, and with ancestors alone. An object that two siblings share, as in {a: x,
  // b: x}, is no cycle and is converted twice.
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

std::optional<base::Value> FromV8Array(FromV8State* state,
                                       v8::Local<v8::Array> array,
                                       v8::Isolate* isolate);
std::optional<base::Value> FromV8Object(FromV8State* state,
                                        v8::Local<v8::Object> object,
                                        v8::Isolate* isolate);

std::optional<base::Value> FromV8Impl(FromV8State* state,
                                      v8::Local<v8::Value> value,
                                      v8::Isolate* isolate) {
  if (value->IsNull())
    return base::Value();
  if (value->IsBoolean())
    return base::Value(value.As<v8::Boolean>()->Value());
  // Tested before the general number case so that whole numbers stay integers: 3.0 becomes the int
  // 3, while 3.5 and 2147483648 become doubles.
  if (value->IsInt32())
    return base::Value(static_cast<int>(value.As<v8::Int32>()->Value()));
  if (value->IsNumber()) {
    double number = value.As<v8::Number>()->Value();
    // NaN and the infinities yield no value.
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
  // Undefined, symbols, BigInts and functions end here without a value.
  if (!value->IsObject() || value->IsFunction())
    return std::nullopt;

  // Buffers and views are objects too, so they must be caught before the property walk below. A
  // view contributes just its own range, not the whole buffer beneath it.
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
      // An empty vector's data() may be null, so a zero-length view skips the copy.
      if (!blob.empty())
        view->CopyContents(blob.data(), blob.size());
    }
    return base::Value(std::move(blob));
  }

  v8::Local<v8::Object> object = value.As<v8::Object>();
  // A cycle becomes null rather than "no value", so its key survives: an object whose "self" is
  // itself gives {"self": null}. Testing this before Enter() keeps that result even at the depth
  // limit.
  if (state->IsOnPath(object))
    return base::Value();
  if (!state->Enter())
    return std::nullopt;
  state->Push(object);
  std::optional<base::Value> result =
      value->IsArray() ? FromV8Array(state, value.As<v8::Array>(), isolate)
                       : FromV8Object(state, object, isolate);
  // Runs after either helper, whatever it returned, so path and depth are back in step for the
  // next sibling.
  state->Pop();
  state->Leave();
  return result;
}

std::optional<base::Value> FromV8Array(
    FromV8State* state,
    v8::Local<v8::Array> array,
    v8::Isolate* isolate) {
  v8::Local<v8::Context> context = state->context();
  base::Value::List list;
  // Read once, so elements that a getter appends during the loop are not visited.
  const uint32_t length = array->Length();
  for (uint32_t i = 0; i < length; ++i) {
    // A fresh TryCatch per element confines an exception to that element. Termination is
    // different: no more script can run, so the loop ends with what it has.
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::Value> child;
    if (!array->Get(context, i).ToLocal(&child) || try_catch.HasCaught()) {
      if (try_catch.HasTerminated())
        break;
      list.Append(base::Value());
      continue;
    }
    std::optional<base::Value> converted = FromV8Impl(state, child, isolate);
    // Null holds the place of an element without a value, so indices stay true: [1, undefined, 3]
    // gives [1, null, 3].
    list.Append(converted ? std::move(*converted) : base::Value());
  }
  return base::Value(std::move(list));
}

std::optional<base::Value> FromV8Object(
    FromV8State* state,
    v8::Local<v8::Object> object,
    v8::Isolate* isolate) {
  v8::Local<v8::Context> context = state->context();
  base::Value::Dict dict;
  v8::Local<v8::Array> keys;
  {
    v8::TryCatch try_catch(isolate);
    // Takes the object's own enumerable string keys, with index keys turned into strings. Listing
    // them can fail, for example when a proxy's trap throws; the result is then an empty
    // dictionary.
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
      // A property whose getter throws is dropped and the remaining ones are still read.
      continue;
    }
    std::optional<base::Value> converted = FromV8Impl(state, child, isolate);
    // {a: undefined, b: 1} gives {"b": 1}.
    if (converted)
      dict.Set(key_text, std::move(*converted));
  }
  return base::Value(std::move(dict));
}

}  // namespace

// static
std::optional<base::Value> V8ValueConverter::FromV8Value(
    v8::Local<v8::Value> value,
    v8::Local<v8::Context> context) {
  if (value.IsEmpty())
    return std::nullopt;
  v8::Isolate* isolate = context->GetIsolate();
  v8::Context::Scope context_scope(context);
  // Frees the handles created on the way; the result is plain data and holds none of them.
  v8::HandleScope scope(isolate);
  // Getters may throw; their exceptions only drop their properties.
  v8::TryCatch try_catch(isolate);
  FromV8State state(context);
  return FromV8Impl(&state, value, isolate);
}

}  // namespace content
