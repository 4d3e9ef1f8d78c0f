#ifndef SHELL_COMMON_GIN_HELPER_WRAPPER_LOOKUP_H_
#define SHELL_COMMON_GIN_HELPER_WRAPPER_LOOKUP_H_

#include "v8.h"

namespace gin_helper {

// Engine and framework objects that one process kind's modules show to
// scripts as objects of their own: a page as its WebContents, a frame as
// its WebFrameMain, a native window as its BaseWindow. The converters that
// every process kind shares reach those script objects through the two
// functions the owning kind registers here at start-up, so that shared
// code does not depend on that kind's code.
//
// Without a registration (a process kind that has no such objects), ToV8
// gives null and FromV8 fails. Main thread only.
template <typename Native>
class WrapperLookup {
 public:
  // The script object of `native` (never null here), made on first use
  // when the module makes them lazily; null when there is none.
  using ToV8Function = v8::Local<v8::Value> (*)(v8::Isolate* isolate,
                                                Native* native);
  // The native object behind a script object of the module; false for any
  // other value and for a destroyed one.
  using FromV8Function = bool (*)(v8::Isolate* isolate,
                                  v8::Local<v8::Value> value,
                                  Native** out);

  // Replaces the registration; nulls remove it.
  static void Register(ToV8Function to_v8, FromV8Function from_v8) {
    to_v8_ = to_v8;
    from_v8_ = from_v8;
  }

  // null for a null `native`.
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, Native* native) {
    if (!native || !to_v8_)
      return v8::Null(isolate);
    return to_v8_(isolate, native);
  }

  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> value,
                     Native** out) {
    return from_v8_ && !value.IsEmpty() && from_v8_(isolate, value, out);
  }

 private:
  static inline ToV8Function to_v8_ = nullptr;
  static inline FromV8Function from_v8_ = nullptr;
};

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_WRAPPER_LOOKUP_H_
