#ifndef GIN_CONVERTER_BASE_H_
#define GIN_CONVERTER_BASE_H_

#include <string>

#include "base/files/file_path.h"
#include "gin/converter.h"

namespace gin {

// Paths cross as strings of the path's bytes read as UTF-8. A string with a
// NUL character names no file and is refused.
template <>
struct Converter<base::FilePath> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate,
                                   const base::FilePath& val) {
    return StringToV8(isolate, val.value());
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     base::FilePath* out) {
    std::string path;
    if (!Converter<std::string>::FromV8(isolate, val, &path) ||
        path.find('\0') != std::string::npos) {
      return false;
    }
    *out = base::FilePath(path);
    return true;
  }
};

}  // namespace gin

#endif  // GIN_CONVERTER_BASE_H_
