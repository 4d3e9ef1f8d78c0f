#ifndef GIN_CONVERTER_H_
#define GIN_CONVERTER_H_

#include <stdint.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "v8.h"

namespace gin {

// Converter<T> turns a T into a JavaScript value (ToV8) and back (FromV8).
// FromV8 returns false, without throwing, when the value does not have the
// expected type; ToV8 returns an empty handle only when V8 cannot make the
// value (for example a string above V8's maximum length).
template <typename T, typename Enable = void>
struct Converter {};

// Whether `value` may be read key by key as a dictionary. Arrays and
// binary data may not: they have a key per element, millions for a large
// Buffer, and none that a dictionary's reader looks for.
inline bool IsDictionaryObject(v8::Local<v8::Value> value) {
  return !value.IsEmpty() && value->IsObject() && !value->IsArray() &&
         !value->IsArrayBufferView() && !value->IsArrayBuffer() &&
         !value->IsSharedArrayBuffer();
}

template <>
struct Converter<bool> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, bool val);
  // Any value converts, by JavaScript truthiness.
  static bool FromV8(v8::Isolate* isolate, v8::Local<v8::Value> val, bool* out);
};

template <>
struct Converter<int32_t> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, int32_t val);
  // Only numbers that are exact 32-bit integers.
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     int32_t* out);
};

template <>
struct Converter<uint32_t> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, uint32_t val);
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     uint32_t* out);
};

template <>
struct Converter<int64_t> {
  // JavaScript numbers hold 53 bits exactly; larger values lose precision.
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, int64_t val);
  // Numbers are truncated towards zero (NaN is 0, out-of-range values
  // saturate); a BigInt converts when it fits.
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     int64_t* out);
};

template <>
struct Converter<uint64_t> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, uint64_t val);
  // As int64_t, but negative numbers and NaN are refused.
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     uint64_t* out);
};

template <>
struct Converter<float> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, float val);
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     float* out);
};

template <>
struct Converter<double> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, double val);
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     double* out);
};

// UTF-8. Only string values convert from JavaScript.
template <>
struct Converter<std::string_view> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, std::string_view val);
};

template <>
struct Converter<std::string> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const std::string& val);
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     std::string* out);
};

template <>
struct Converter<const char*> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const char* val);
};

template <>
struct Converter<std::u16string> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const std::u16string& val);
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     std::u16string* out);
};

namespace internal {

// The handle types that convert by a type test of the value.
template <typename T>
struct HandleType {
  static constexpr bool kSupported = false;
};

#define GIN_HANDLE_TYPE(Type)                                            \
  template <>                                                            \
  struct HandleType<v8::Type> {                                          \
    static constexpr bool kSupported = true;                             \
    static bool Is(v8::Local<v8::Value> val) { return val->Is##Type(); } \
  };
GIN_HANDLE_TYPE(Object)
GIN_HANDLE_TYPE(Function)
GIN_HANDLE_TYPE(Name)
GIN_HANDLE_TYPE(String)
GIN_HANDLE_TYPE(Symbol)
GIN_HANDLE_TYPE(Number)
GIN_HANDLE_TYPE(Int32)
GIN_HANDLE_TYPE(Uint32)
GIN_HANDLE_TYPE(BigInt)
GIN_HANDLE_TYPE(Boolean)
GIN_HANDLE_TYPE(Array)
GIN_HANDLE_TYPE(Map)
GIN_HANDLE_TYPE(Set)
GIN_HANDLE_TYPE(Promise)
GIN_HANDLE_TYPE(Proxy)
GIN_HANDLE_TYPE(External)
GIN_HANDLE_TYPE(ArrayBuffer)
GIN_HANDLE_TYPE(ArrayBufferView)
GIN_HANDLE_TYPE(TypedArray)
GIN_HANDLE_TYPE(Uint8Array)
GIN_HANDLE_TYPE(Date)
GIN_HANDLE_TYPE(RegExp)
#undef GIN_HANDLE_TYPE

}  // namespace internal

template <>
struct Converter<v8::Local<v8::Value>> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   v8::Local<v8::Value> val) {
    return val;
  }
  // Any non-empty value.
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     v8::Local<v8::Value>* out) {
    if (val.IsEmpty())
      return false;
    *out = val;
    return true;
  }
};

// Local handles of the subtypes above convert when the value is of that type
// (for Function: callable; for Object: any object, functions and arrays
// included).
template <typename T>
struct Converter<v8::Local<T>,
                 std::enable_if_t<internal::HandleType<T>::kSupported>> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, v8::Local<T> val) {
    return val;
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     v8::Local<T>* out) {
    if (val.IsEmpty() || !internal::HandleType<T>::Is(val))
      return false;
    *out = val.As<T>();
    return true;
  }
};

// Arrays. The whole conversion fails when one element does not convert.
template <typename T>
struct Converter<std::vector<T>> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const std::vector<T>& val) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> result =
        v8::Array::New(isolate, static_cast<int>(val.size()));
    for (uint32_t i = 0; i < val.size(); ++i) {
      v8::Local<v8::Value> element = Converter<T>::ToV8(isolate, val[i]);
      if (element.IsEmpty() ||
          !result->CreateDataProperty(context, i, element).FromMaybe(false)) {
        return v8::Local<v8::Value>();
      }
    }
    return result;
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     std::vector<T>* out) {
    if (val.IsEmpty() || !val->IsArray())
      return false;
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> array = val.As<v8::Array>();
    uint32_t length = array->Length();
    std::vector<T> result;
    // A sparse array may claim up to 2^32 - 1 elements without holding
    // them; room is made only for elements that actually convert.
    for (uint32_t i = 0; i < length; ++i) {
      v8::Local<v8::Value> element;
      if (!array->Get(context, i).ToLocal(&element))
        return false;
      T item;
      if (!Converter<T>::FromV8(isolate, element, &item))
        return false;
      result.push_back(std::move(item));
    }
    out->swap(result);
    return true;
  }
};

// Objects as string-keyed maps: own enumerable string keys (integer keys as
// their decimal text); symbols are skipped.
template <typename T>
struct Converter<std::map<std::string, T>> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const std::map<std::string, T>& val) {
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Object> result = v8::Object::New(isolate);
    for (const auto& [key, value] : val) {
      v8::Local<v8::Value> v8_key = Converter<std::string>::ToV8(isolate, key);
      v8::Local<v8::Value> v8_value = Converter<T>::ToV8(isolate, value);
      if (v8_key.IsEmpty() || v8_value.IsEmpty() ||
          !result->CreateDataProperty(context, v8_key.As<v8::Name>(), v8_value)
               .FromMaybe(false)) {
        return v8::Local<v8::Value>();
      }
    }
    return result;
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     std::map<std::string, T>* out) {
    if (!IsDictionaryObject(val))
      return false;
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Object> object = val.As<v8::Object>();
    v8::Local<v8::Array> keys;
    if (!object
             ->GetOwnPropertyNames(context,
                                   static_cast<v8::PropertyFilter>(
                                       v8::ONLY_ENUMERABLE | v8::SKIP_SYMBOLS),
                                   v8::KeyConversionMode::kConvertToString)
             .ToLocal(&keys)) {
      return false;
    }
    std::map<std::string, T> result;
    for (uint32_t i = 0; i < keys->Length(); ++i) {
      v8::Local<v8::Value> key;
      v8::Local<v8::Value> value;
      std::string key_string;
      T item;
      if (!keys->Get(context, i).ToLocal(&key) ||
          !Converter<std::string>::FromV8(isolate, key, &key_string) ||
          !object->Get(context, key).ToLocal(&value) ||
          !Converter<T>::FromV8(isolate, value, &item)) {
        return false;
      }
      result.emplace(std::move(key_string), std::move(item));
    }
    out->swap(result);
    return true;
  }
};

// null and undefined are "no value"; anything else must convert to T.
template <typename T>
struct Converter<std::optional<T>> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const std::optional<T>& val) {
    if (!val)
      return v8::Null(isolate);
    return Converter<T>::ToV8(isolate, *val);
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     std::optional<T>* out) {
    if (val.IsEmpty())
      return false;
    if (val->IsNullOrUndefined()) {
      out->reset();
      return true;
    }
    T item;
    if (!Converter<T>::FromV8(isolate, val, &item))
      return false;
    *out = std::move(item);
    return true;
  }
};

// Convenience functions that deduce T.

template <typename T>
v8::Local<v8::Value> ConvertToV8(v8::Isolate* isolate, const T& input) {
  return Converter<T>::ToV8(isolate, input);
}

inline v8::Local<v8::Value> ConvertToV8(v8::Isolate* isolate,
                                        const char* input) {
  return Converter<const char*>::ToV8(isolate, input);
}

template <typename T>
[[nodiscard]] bool TryConvertToV8(v8::Isolate* isolate,
                                  const T& input,
                                  v8::Local<v8::Value>* output) {
  v8::Local<v8::Value> result = ConvertToV8(isolate, input);
  if (result.IsEmpty())
    return false;
  *output = result;
  return true;
}

template <typename T>
[[nodiscard]] bool ConvertFromV8(v8::Isolate* isolate,
                                 v8::Local<v8::Value> input,
                                 T* result) {
  return Converter<T>::FromV8(isolate, input, result);
}

// An ordinary (not internalized) string; empty only when V8 refuses the
// length.
v8::Local<v8::String> StringToV8(v8::Isolate* isolate, std::string_view input);
v8::Local<v8::String> StringToV8(v8::Isolate* isolate,
                                 std::u16string_view input);

// An internalized string, for property names.
v8::Local<v8::String> StringToSymbol(v8::Isolate* isolate,
                                     std::string_view input);
v8::Local<v8::String> StringToSymbol(v8::Isolate* isolate,
                                     std::u16string_view input);

// StringToSymbol through the isolate's cache of names (the binding layer's
// per-isolate data); for a name used on every call, such as an event name.
v8::Local<v8::String> StringToCachedSymbol(v8::Isolate* isolate,
                                           std::string_view input);

// The UTF-8 text of a string value; empty for anything else.
std::string V8ToString(v8::Isolate* isolate, v8::Local<v8::Value> value);

// The JavaScript type name of a value, as `typeof` gives it except that null
// is "null".
std::string V8TypeAsString(v8::Isolate* isolate, v8::Local<v8::Value> value);

}  // namespace gin

#endif  // GIN_CONVERTER_H_
