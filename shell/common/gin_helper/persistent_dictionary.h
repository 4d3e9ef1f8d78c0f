#ifndef SHELL_COMMON_GIN_HELPER_PERSISTENT_DICTIONARY_H_
#define SHELL_COMMON_GIN_HELPER_PERSISTENT_DICTIONARY_H_

#include <string_view>

#include "shell/common/gin_helper/dictionary.h"
#include "v8.h"

namespace gin_helper {

// Like Dictionary, but keeps its object alive (a strong persistent handle)
// so it can be stored in native objects. Copies hold their own handle to
// the same object.
class PersistentDictionary {
 public:
  PersistentDictionary();
  PersistentDictionary(v8::Isolate* isolate, v8::Local<v8::Object> object);
  PersistentDictionary(const PersistentDictionary& other);
  PersistentDictionary& operator=(const PersistentDictionary& other);
  ~PersistentDictionary();

  // Empty when the dictionary is.
  v8::Local<v8::Object> GetHandle() const;
  bool IsEmpty() const { return handle_.IsEmpty(); }
  v8::Isolate* isolate() const { return isolate_; }

  template <typename T>
  bool Get(std::string_view key, T* out) const {
    if (IsEmpty())
      return false;
    v8::HandleScope handle_scope(isolate_);
    return Dictionary(isolate_, GetHandle()).Get(key, out);
  }

 private:
  v8::Isolate* isolate_ = nullptr;
  v8::Global<v8::Object> handle_;
};

}  // namespace gin_helper

namespace gin {

template <>
struct Converter<gin_helper::PersistentDictionary> {
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     gin_helper::PersistentDictionary* out);
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_HELPER_PERSISTENT_DICTIONARY_H_
