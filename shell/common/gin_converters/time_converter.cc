#include "shell/common/gin_converters/time_converter.h"

#include <limits>

namespace kestrune {

v8::Local<v8::Value> ConvertTimeToJS(v8::Isolate* isolate, base::Time time) {
  double milliseconds = 0;
  if (time.is_max()) {
    milliseconds = std::numeric_limits<double>::infinity();
  } else if (time.is_min()) {
    milliseconds = -std::numeric_limits<double>::infinity();
  } else {
    // base::Time counts from the Unix epoch already, so the null time is
    // the epoch itself.
    milliseconds = static_cast<double>(time.ToInternalValue()) / 1000.0;
  }
  v8::Local<v8::Value> date;
  if (!v8::Date::New(isolate->GetCurrentContext(), milliseconds)
           .ToLocal(&date)) {
    return v8::Null(isolate);
  }
  return date;
}

}  // namespace kestrune
