#ifndef SHELL_COMMON_GIN_HELPER_WRAPPABLE_BASE_H_
#define SHELL_COMMON_GIN_HELPER_WRAPPABLE_BASE_H_

#include <type_traits>

#include "gin/converter.h"
#include "gin/wrappable.h"
#include "v8.h"

namespace gin {
class Arguments;
}

namespace gin_helper {

// Base of native classes whose JavaScript wrapper has exactly one internal
// field, holding the native pointer (null once the object is destroyed).
// The wrapper is made by the class's constructor template (see
// gin_helper::Wrappable) and holds the native object weakly: collecting the
// wrapper deletes it.
class WrappableBase {
 public:
  WrappableBase();
  WrappableBase(const WrappableBase&) = delete;
  WrappableBase& operator=(const WrappableBase&) = delete;
  // Clears field 0 of an attached wrapper and releases it.
  virtual ~WrappableBase();

 protected:
  // Runs at the end of attaching.
  virtual void AfterInit(v8::Isolate* isolate) {}

 public:
  // Attaches `wrapper`: stores this in its field 0, holds it weakly, calls
  // its "_init" when that is a function, then AfterInit(). Attaching twice
  // is a fatal error.
  virtual void InitWithWrapper(v8::Isolate* isolate,
                               v8::Local<v8::Object> wrapper);

  // Empty when not attached.
  v8::Local<v8::Object> GetWrapper() const;
  // Null until attached.
  v8::Isolate* isolate() const { return isolate_; }

  // The native object behind `value`: null unless it is an object with
  // exactly one internal field (then the pointer in it, null for a
  // destroyed object).
  static WrappableBase* FromWrapper(v8::Isolate* isolate,
                                    v8::Local<v8::Value> value);

  // Attaches the holder of a constructor call (the new object).
  void InitFromConstructorCall(gin::Arguments* args);

 protected:
  // For owners that end the native object's life but keep the JavaScript
  // object as an empty shell: clears field 0 and makes the handle strong.
  void MarkDestroyed();

 private:
  static void FirstWeakCallback(
      const v8::WeakCallbackInfo<WrappableBase>& data);
  static void SecondWeakCallback(
      const v8::WeakCallbackInfo<WrappableBase>& data);

  v8::Isolate* isolate_ = nullptr;
  v8::Global<v8::Object> wrapper_;
};

}  // namespace gin_helper

namespace gin {

// Pointers to classes of the one-field model convert from their wrappers
// (checked with dynamic_cast, so a wrapper of another class gives false).
template <typename T>
struct Converter<
    T*,
    std::enable_if_t<std::is_convertible_v<T*, gin_helper::WrappableBase*> &&
                     !std::is_convertible_v<T*, gin::WrappableBase*>>> {
  // null for a null pointer; empty when the object has no wrapper.
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, T* val) {
    if (!val)
      return v8::Null(isolate);
    return val->GetWrapper();
  }
  static bool FromV8(v8::Isolate* isolate, v8::Local<v8::Value> val, T** out) {
    *out =
        dynamic_cast<T*>(gin_helper::WrappableBase::FromWrapper(isolate, val));
    return *out != nullptr;
  }
};

}  // namespace gin

#endif  // SHELL_COMMON_GIN_HELPER_WRAPPABLE_BASE_H_
