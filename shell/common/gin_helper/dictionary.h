#ifndef SHELL_COMMON_GIN_HELPER_DICTIONARY_H_
#define SHELL_COMMON_GIN_HELPER_DICTIONARY_H_

#include <string_view>
#include <utility>

#include "gin/converter.h"
#include "gin/dictionary.h"
#include "shell/common/gin_helper/function_template.h"

namespace content {
class RenderFrameHost;
}

namespace gin_helper {

// Typed access to one JavaScript object's properties, in the isolate's
// current context. Get() reads only keys the object has (inherited ones
// included) and leaves `out` unchanged on any failure.
class Dictionary : public gin::Dictionary {
 public:
  Dictionary() = default;
  Dictionary(v8::Isolate* isolate, v8::Local<v8::Object> object)
      : gin::Dictionary(isolate, object) {}
  // Allow implicit conversion from gin::Dictionary, which has the same
  // fields.
  Dictionary(const gin::Dictionary& dict)  // NOLINT(runtime/explicit)
      : gin::Dictionary(dict) {}

  static Dictionary CreateEmpty(v8::Isolate* isolate) {
    return Dictionary(isolate, v8::Object::New(isolate));
  }

  template <typename T>
  bool Get(std::string_view key, T* out) const {
    v8::Local<v8::Value> val;
    if (!GetIfPresent(key, &val))
      return false;
    T converted;
    if (!gin::ConvertFromV8(isolate_, val, &converted))
      return false;
    *out = std::move(converted);
    return true;
  }

  template <typename T>
  bool Set(std::string_view key, const T& val) {
    return gin::Dictionary::Set(key, val);
  }

  // Sets a property that cannot be written, deleted or enumerated over.
  template <typename T>
  bool SetReadOnly(std::string_view key, const T& val) {
    v8::Local<v8::Value> v8_value;
    if (object_.IsEmpty() || !gin::TryConvertToV8(isolate_, val, &v8_value))
      return false;
    return SetReadOnlyValue(key, v8_value);
  }

  // Sets a function made from `callback` (see CreateFunctionTemplate).
  template <typename F>
  bool SetMethod(std::string_view key, F callback) {
    if (object_.IsEmpty())
      return false;
    v8::Local<v8::FunctionTemplate> templ =
        gin_helper::CreateFunctionTemplate(isolate_, std::move(callback));
    v8::Local<v8::Function> function;
    if (!templ->GetFunction(isolate_->GetCurrentContext()).ToLocal(&function))
      return false;
    return gin::Dictionary::Set(key, function);
  }

  // Defines a non-enumerable accessor `key` that finds `frame` again at
  // each read and gives its WebFrameMain, or undefined once the frame is
  // gone (defined with the frame converters).
  bool SetGetter(std::string_view key, content::RenderFrameHost* frame);

  // Inherited properties count.
  bool Has(std::string_view key) const;
  bool Delete(std::string_view key);

 private:
  bool GetIfPresent(std::string_view key, v8::Local<v8::Value>* out) const;
  bool SetReadOnlyValue(std::string_view key, v8::Local<v8::Value> val);
};

// A copy of the options object `options` whose reading runs none of the
// caller's script: every string-keyed property a read by name would find
// (own and inherited short of Object.prototype) is read once now, and
// plain objects and proxies among the values are copied the same way a
// few levels down; other values are kept as they are. So a getter or proxy trap that
// throws does so here, before anything is made from the options. False,
// with the exception pending, when a read threw. A copy made here is
// taken as it is.
bool CopyOptions(v8::Isolate* isolate,
                 v8::Local<v8::Object> options,
                 Dictionary* out);

// An empty options object of the kind CopyOptions makes, so that
// CopyOptions takes it as it is.
Dictionary CreateEmptyOptions(v8::Isolate* isolate);

// Sets `key` to `value` on `options` and, when it is a copy made by
// CopyOptions (or nested in one), on the caller's object it was copied
// from, which sees the change as if it had been read directly. False,
// with the exception pending, when a setter of the caller's threw.
bool SetOnOptions(v8::Isolate* isolate,
                  v8::Local<v8::Object> options,
                  std::string_view key,
                  v8::Local<v8::Value> value);

}  // namespace gin_helper

namespace gin {

template <>
struct Converter<gin_helper::Dictionary> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const gin_helper::Dictionary& val) {
    return val.GetHandle();
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     gin_helper::Dictionary* out) {
    gin::Dictionary dict;
    if (!Converter<gin::Dictionary>::FromV8(isolate, val, &dict))
      return false;
    *out = gin_helper::Dictionary(dict);
    return true;
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_HELPER_DICTIONARY_H_
