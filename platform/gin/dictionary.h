#ifndef GIN_DICTIONARY_H_
#define GIN_DICTIONARY_H_

#include <string_view>

#include "gin/converter.h"
#include "v8.h"

namespace gin {

// Typed access to the properties of one JavaScript object, in the isolate's
// current context. Keys are ordinary strings.
class Dictionary {
 public:
  // An empty dictionary: every Get and Set fails.
  Dictionary();
  explicit Dictionary(v8::Isolate* isolate);
  Dictionary(v8::Isolate* isolate, v8::Local<v8::Object> object);
  Dictionary(const Dictionary& other);
  Dictionary& operator=(const Dictionary& other);
  ~Dictionary();

  // A dictionary over a new empty object.
  static Dictionary CreateEmpty(v8::Isolate* isolate);

  // False when the property cannot be read or does not convert to T.
  template <typename T>
  bool Get(std::string_view key, T* out) const {
    v8::Local<v8::Value> val;
    if (!GetValue(key, &val))
      return false;
    return ConvertFromV8(isolate_, val, out);
  }

  // False when the value cannot be made or the property cannot be set.
  template <typename T>
  bool Set(std::string_view key, const T& val) {
    v8::Local<v8::Value> v8_value;
    if (object_.IsEmpty() || !TryConvertToV8(isolate_, val, &v8_value))
      return false;
    return SetValue(key, v8_value);
  }

  bool IsEmpty() const { return object_.IsEmpty(); }
  v8::Isolate* isolate() const { return isolate_; }
  v8::Local<v8::Object> GetHandle() const { return object_; }

 protected:
  bool GetValue(std::string_view key, v8::Local<v8::Value>* out) const;
  bool SetValue(std::string_view key, v8::Local<v8::Value> val);

  v8::Isolate* isolate_ = nullptr;
  v8::Local<v8::Object> object_;
};

template <>
struct Converter<Dictionary> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const Dictionary& val);
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     Dictionary* out);
};

}  // namespace gin

#endif  // GIN_DICTIONARY_H_
