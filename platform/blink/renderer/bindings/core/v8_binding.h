#ifndef BLINK_RENDERER_BINDINGS_CORE_V8_BINDING_H_
#define BLINK_RENDERER_BINDINGS_CORE_V8_BINDING_H_

// What generated and hand-written bindings share: conversions between
// script values and engine types, and the errors browsers give for bad
// receivers and arguments.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"
#include "v8.h"

namespace blink {
namespace bindings {

// Where an error happened, for the "Failed to ..." prefix.
struct ExceptionContext {
  enum class Kind { kOperation, kGetter, kSetter, kConstructor, kNone };
  Kind kind;
  const char* interface_name;
  const char* property;
};

// "Failed to execute 'appendChild' on 'Node': " and the like.
std::string ErrorPrefix(const ExceptionContext& context);

v8::Local<v8::String> V8String(v8::Isolate* isolate, std::string_view text);
v8::Local<v8::String> V8AtomicString(v8::Isolate* isolate,
                                      std::string_view text);
std::string ToStdString(v8::Isolate* isolate, v8::Local<v8::Value> value);

void ThrowTypeError(v8::Isolate* isolate, const std::string& message);
void ThrowRangeError(v8::Isolate* isolate, const std::string& message);
void ThrowDOMException(v8::Isolate* isolate, DOMExceptionCode code,
                       const std::string& message);
void ThrowIllegalConstructor(const v8::FunctionCallbackInfo<v8::Value>& info);
void ThrowNotEnoughArguments(v8::Isolate* isolate,
                             const ExceptionContext& context, int required,
                             int given);
// Throws what `es` holds, prefixed; true when it held something.
bool ReportException(v8::Isolate* isolate, const ExceptionContext& context,
                     ExceptionState& es);
v8::Local<v8::Value> CreateDOMException(v8::Isolate* isolate,
                                        DOMExceptionCode code,
                                        const std::string& message);

// Argument conversion. Each returns false when it threw (with the
// context's prefix); `index` counts from 1 for messages.
struct ArgContext {
  v8::Isolate* isolate;
  const ExceptionContext* context;
  int index;  // 0 for setter values and dictionary members
  const char* member = nullptr;      // dictionary member name
  const char* dictionary = nullptr;  // dictionary type name
};
bool ToDOMString(const ArgContext& c, v8::Local<v8::Value> v, std::string* out);
bool ToNullableDOMString(const ArgContext& c, v8::Local<v8::Value> v,
                         std::optional<std::string>* out);
bool ToBoolean(const ArgContext& c, v8::Local<v8::Value> v, bool* out);
bool ToInt32(const ArgContext& c, v8::Local<v8::Value> v, int32_t* out);
bool ToUInt32(const ArgContext& c, v8::Local<v8::Value> v, uint32_t* out);
bool ToInt16(const ArgContext& c, v8::Local<v8::Value> v, int16_t* out);
bool ToUInt16(const ArgContext& c, v8::Local<v8::Value> v, uint16_t* out);
bool ToInt64(const ArgContext& c, v8::Local<v8::Value> v, int64_t* out);
bool ToUInt64(const ArgContext& c, v8::Local<v8::Value> v, uint64_t* out);
bool ToDouble(const ArgContext& c, v8::Local<v8::Value> v, double* out);
bool ToUnrestrictedDouble(const ArgContext& c, v8::Local<v8::Value> v,
                          double* out);
bool ToObject(const ArgContext& c, v8::Local<v8::Value> v,
              v8::Local<v8::Object>* out);
bool ToFunction(const ArgContext& c, v8::Local<v8::Value> v,
                v8::Local<v8::Function>* out);
// Interface types: `nullable` accepts null and undefined (as null).
bool ToWrappable(const ArgContext& c, v8::Local<v8::Value> v,
                 const WrapperTypeInfo* info, bool nullable,
                 ScriptWrappable** out);
template <typename T>
bool ToInterface(const ArgContext& c, v8::Local<v8::Value> v,
                 const WrapperTypeInfo* info, bool nullable, T** out) {
  ScriptWrappable* w = nullptr;
  if (!ToWrappable(c, v, info, nullable, &w))
    return false;
  *out = static_cast<T*>(w);
  return true;
}
// sequence<T>: any iterable.
bool ForEachInSequence(const ArgContext& c, v8::Local<v8::Value> v,
                       const std::function<bool(v8::Local<v8::Value>)>& each);
// Enumerations: one of `values`.
bool ToEnum(const ArgContext& c, v8::Local<v8::Value> v,
            const std::vector<const char*>& values, const char* enum_name,
            std::string* out);
// Dictionary member lookup: undefined when absent. False when the getter
// threw or `dict` is not an object, null or undefined.
bool DictionaryGet(const ArgContext& c, v8::Local<v8::Value> dict,
                   const char* member, v8::Local<v8::Value>* out);

// The message for an argument that is not of the expected type.
std::string NotOfType(const ArgContext& c, const char* type_name);
void ThrowArgumentTypeError(const ArgContext& c, const char* type_name);

// The engine object behind a holder (V8's signatures checked the receiver
// is an instance; this checks it was bound to an object), or null.
template <typename T>
T* ToImpl(v8::Local<v8::Object> holder) {
  return static_cast<T*>(WrapperStore::ToScriptWrappable(holder, nullptr));
}
void ThrowIllegalInvocation(v8::Isolate* isolate);

// Return values.
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate, bool v) {
  return v8::Boolean::New(isolate, v);
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate, int32_t v) {
  return v8::Integer::New(isolate, v);
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate, uint32_t v) {
  return v8::Integer::NewFromUnsigned(isolate, v);
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate, int16_t v) {
  return v8::Integer::New(isolate, v);
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate, uint16_t v) {
  return v8::Integer::NewFromUnsigned(isolate, v);
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate, int64_t v) {
  return v8::Number::New(isolate, static_cast<double>(v));
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate, uint64_t v) {
  return v8::Number::New(isolate, static_cast<double>(v));
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate, double v) {
  return v8::Number::New(isolate, v);
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const std::string& v) {
  return V8String(isolate, v);
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const char* v) {
  return V8String(isolate, v);
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                 const std::optional<std::string>& v) {
  if (!v)
    return v8::Null(isolate);
  return V8String(isolate, *v);
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                 const std::optional<uint32_t>& v) {
  if (!v)
    return v8::Null(isolate);
  return ToV8(isolate, *v);
}
inline v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                 v8::Local<v8::Value> v) {
  return v.IsEmpty() ? v8::Undefined(isolate).As<v8::Value>() : v;
}
v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const ScriptWrappable* v);
template <typename T>
v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const scoped_refptr<T>& v) {
  return ToV8(isolate, static_cast<const ScriptWrappable*>(v.get()));
}
template <typename T>
v8::Local<v8::Value> ToV8(v8::Isolate* isolate, T* v) {
  return ToV8(isolate, static_cast<const ScriptWrappable*>(v));
}
template <typename T>
v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const std::vector<T>& v) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> array =
      v8::Array::New(isolate, static_cast<int>(v.size()));
  for (size_t i = 0; i < v.size(); ++i) {
    if (array->Set(context, static_cast<uint32_t>(i), ToV8(isolate, v[i]))
            .IsNothing())
      break;
  }
  return array;
}

template <typename T>
void SetReturn(const v8::FunctionCallbackInfo<v8::Value>& info, T&& value) {
  v8::Local<v8::Value> v = ToV8(info.GetIsolate(), std::forward<T>(value));
  if (!v.IsEmpty())
    info.GetReturnValue().Set(v);
}

// Whether the current call constructs (`new`), with the message browsers
// give otherwise.
bool CheckConstructCall(const v8::FunctionCallbackInfo<v8::Value>& info,
                        const char* interface_name);

// Binds a new engine object to the object `new` made (info.This()).
void AssociateWithThis(const v8::FunctionCallbackInfo<v8::Value>& info,
                       ScriptWrappable* object, const WrapperTypeInfo* info_t);

}  // namespace bindings
}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_V8_BINDING_H_
