#ifndef SHELL_COMMON_GIN_CONVERTERS_TIME_CONVERTER_H_
#define SHELL_COMMON_GIN_CONVERTERS_TIME_CONVERTER_H_

#include "base/time/time.h"
#include "gin/converter.h"
#include "v8.h"

namespace kestrune {

// A Date: the null time is the epoch (not null); the maximum and minimum
// times are the invalid dates +Infinity and -Infinity; any other time its
// milliseconds since the Unix epoch. null only when the engine cannot make
// the date.
v8::Local<v8::Value> ConvertTimeToJS(v8::Isolate* isolate, base::Time time);

}  // namespace kestrune

namespace gin {

template <>
struct Converter<base::Time> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, base::Time val) {
    return kestrune::ConvertTimeToJS(isolate, val);
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_CONVERTERS_TIME_CONVERTER_H_
