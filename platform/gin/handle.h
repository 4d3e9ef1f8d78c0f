#ifndef GIN_HANDLE_H_
#define GIN_HANDLE_H_

#include "gin/converter.h"
#include "v8.h"

namespace gin {

// A native object together with its JavaScript wrapper, so that the wrapper
// (and with it the object) stays alive while the handle is on the stack.
template <typename T>
class Handle {
 public:
  Handle() : object_(nullptr) {}
  Handle(v8::Local<v8::Value> wrapper, T* object)
      : wrapper_(wrapper), object_(object) {}

  bool IsEmpty() const { return !object_; }

  void Clear() {
    wrapper_.Clear();
    object_ = nullptr;
  }

  T* operator->() const { return object_; }
  T* get() const { return object_; }
  v8::Local<v8::Value> ToV8() const { return wrapper_; }

 private:
  v8::Local<v8::Value> wrapper_;
  T* object_;
};

template <typename T>
struct Converter<Handle<T>> {
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, const Handle<T>& val) {
    return val.ToV8();
  }
  static bool FromV8(v8::Isolate* isolate,
                     v8::Local<v8::Value> val,
                     Handle<T>* out) {
    T* object = nullptr;
    if (!Converter<T*>::FromV8(isolate, val, &object))
      return false;
    *out = Handle<T>(val, object);
    return true;
  }
};

// Makes (or finds) the wrapper of `object`. Empty when the wrapper cannot be
// made, in which case `object` has been deleted.
template <typename T>
Handle<T> CreateHandle(v8::Isolate* isolate, T* object) {
  v8::Local<v8::Object> wrapper;
  if (!object->GetWrapper(isolate).ToLocal(&wrapper) || wrapper.IsEmpty())
    return Handle<T>();
  return Handle<T>(wrapper, object);
}

}  // namespace gin

#endif  // GIN_HANDLE_H_
