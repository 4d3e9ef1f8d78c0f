#ifndef GIN_WRAPPABLE_H_
#define GIN_WRAPPABLE_H_

#include <type_traits>

#include "gin/converter.h"
#include "gin/public/wrapper_info.h"
#include "v8.h"

namespace gin {

class ObjectTemplateBuilder;

namespace internal {

// The pointer in field 1 of `val` when it is an object whose field 0 holds
// `info`; null otherwise.
void* FromV8Impl(v8::Isolate* isolate,
                 v8::Local<v8::Value> val,
                 const WrapperInfo* info);

}  // namespace internal

// A native object bound to one JavaScript wrapper with two internal fields:
// field 0 the class's WrapperInfo, field 1 the object. The wrapper is made
// on first use from a template built once per isolate and class; it holds
// the native object weakly, so collecting the wrapper deletes the object.
//
//   class MyClass : public gin::Wrappable<MyClass> {
//    public:
//     static gin::WrapperInfo kWrapperInfo;
//     gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
//         v8::Isolate* isolate) override;
//     const char* GetTypeName() override { return "MyClass"; }
//   };
//   gin::WrapperInfo MyClass::kWrapperInfo = {gin::kEmbedderNativeGin};
class WrappableBase {
 public:
  WrappableBase(const WrappableBase&) = delete;
  WrappableBase& operator=(const WrappableBase&) = delete;

 protected:
  WrappableBase();
  // Clears field 1 of a live wrapper, so that the JavaScript object no
  // longer unwraps to this object.
  virtual ~WrappableBase();

  // The template of the wrapper; asked for once per isolate.
  virtual ObjectTemplateBuilder GetObjectTemplateBuilder(v8::Isolate* isolate);
  // The class name for error messages; null when the class has none.
  virtual const char* GetTypeName();

  // Empty when the wrapper cannot be made (`this` is then deleted), and
  // once the wrapper was collected: the object is on its way out.
  v8::MaybeLocal<v8::Object> GetWrapperImpl(v8::Isolate* isolate,
                                            const WrapperInfo* info);

 private:
  // What the engine's weak callbacks are handed. It outlives the object
  // when something else deletes the object between the two passes (exit
  // clean-up, say), so that the second pass does not delete it again.
  struct WeakToken {
    WrappableBase* object;
  };

  static void FirstWeakCallback(const v8::WeakCallbackInfo<WeakToken>& data);
  static void SecondWeakCallback(const v8::WeakCallbackInfo<WeakToken>& data);

  v8::Isolate* isolate_ = nullptr;
  v8::Global<v8::Object> wrapper_;
  // From the wrapper's creation until this object or the second pass ends.
  WeakToken* token_ = nullptr;
  // The wrapper was collected; the second pass will delete this object.
  bool dying_ = false;
};

template <typename T>
class Wrappable : public WrappableBase {
 public:
  Wrappable(const Wrappable&) = delete;
  Wrappable& operator=(const Wrappable&) = delete;

  v8::MaybeLocal<v8::Object> GetWrapper(v8::Isolate* isolate) {
    return GetWrapperImpl(isolate, &T::kWrapperInfo);
  }

 protected:
  Wrappable() = default;
  ~Wrappable() override = default;
};

// The name the wrapped-native-object model goes by elsewhere.
template <typename T>
using WrappedNativeObject = Wrappable<T>;

// The native object behind `val` when it is a wrapper of class T; null
// otherwise (any other value, another class, a destroyed object).
template <typename T>
T* UnwrapNative(v8::Isolate* isolate, v8::Local<v8::Value> val) {
  void* pointer = internal::FromV8Impl(isolate, val, &T::kWrapperInfo);
  return pointer ? static_cast<T*>(static_cast<WrappableBase*>(pointer))
                 : nullptr;
}

template <typename T>
struct Converter<T*,
                 std::enable_if_t<std::is_convertible_v<T*, WrappableBase*>>> {
  // null for a null pointer; empty when the wrapper cannot be made.
  static v8::Local<v8::Value> ToV8(v8::Isolate* isolate, T* val) {
    if (!val)
      return v8::Null(isolate);
    v8::Local<v8::Object> wrapper;
    if (!val->GetWrapper(isolate).ToLocal(&wrapper))
      return v8::Local<v8::Value>();
    return wrapper;
  }
  static bool FromV8(v8::Isolate* isolate, v8::Local<v8::Value> val, T** out) {
    *out = UnwrapNative<T>(isolate, val);
    return *out != nullptr;
  }
};

}  // namespace gin

#endif  // GIN_WRAPPABLE_H_
