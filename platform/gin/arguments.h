#ifndef GIN_ARGUMENTS_H_
#define GIN_ARGUMENTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "gin/converter.h"
#include "v8.h"

namespace gin {

// The view of one call from JavaScript: a function call or a property
// accessor. Arguments are read in order; GetNext() advances past an argument
// before converting it, so after a failure the reported index (next minus
// one) is that of the failing argument.
class Arguments {
 public:
  Arguments();
  explicit Arguments(const v8::FunctionCallbackInfo<v8::Value>& info);
  explicit Arguments(const v8::PropertyCallbackInfo<v8::Value>& info);
  ~Arguments();

  // The receiver the call was made on (for a construct call, the new object).
  template <typename T>
  bool GetHolder(T* out) const {
    return ConvertFromV8(isolate_, GetHolder(), out);
  }
  v8::Local<v8::Object> GetHolder() const;

  template <typename T>
  bool GetData(T* out) const {
    return ConvertFromV8(isolate_, GetData(), out);
  }
  v8::Local<v8::Value> GetData() const;

  // Converts the next argument. False when there is none left (or the call
  // is an accessor), which sets the insufficient-arguments flag, or when
  // the conversion fails.
  template <typename T>
  bool GetNext(T* out) {
    if (is_for_property_ || !info_for_function_ ||
        next_ >= info_for_function_->Length()) {
      insufficient_arguments_ = true;
      return false;
    }
    v8::Local<v8::Value> val = (*info_for_function_)[next_++];
    return ConvertFromV8(isolate_, val, out);
  }

  // Converts every argument not read yet; false when one does not convert.
  template <typename T>
  bool GetRemaining(std::vector<T>* out) {
    if (is_for_property_ || !info_for_function_) {
      insufficient_arguments_ = true;
      return false;
    }
    std::vector<T> result;
    int remaining = info_for_function_->Length() - next_;
    for (int i = 0; i < remaining; ++i) {
      T item;
      if (!GetNext(&item))
        return false;
      result.push_back(std::move(item));
    }
    out->swap(result);
    return true;
  }

  void Skip();

  // The number of arguments of the call (0 for an accessor).
  int Length() const;

  // Does nothing when the value cannot be made.
  template <typename T>
  void Return(const T& val) {
    v8::Local<v8::Value> v8_value;
    if (!TryConvertToV8(isolate_, val, &v8_value) || !info_for_function_)
      return;
    if (is_for_property_)
      info_for_property_->GetReturnValue().Set(v8_value);
    else
      info_for_function_->GetReturnValue().Set(v8_value);
  }

  // The creation context of the holder; the current context when it has
  // none.
  v8::Local<v8::Context> GetHolderCreationContext() const;

  // The next argument without consuming it; empty when none is left.
  v8::Local<v8::Value> PeekNext() const;

  std::vector<v8::Local<v8::Value>> GetAll() const;

  // Throws the TypeError that describes why reading arguments failed.
  void ThrowError() const;
  void ThrowTypeError(std::string_view message) const;

  bool IsConstructCall() const;

  v8::Isolate* isolate() const { return isolate_; }
  bool insufficient_arguments() const { return insufficient_arguments_; }
  bool is_for_property() const { return is_for_property_; }
  int next_index() const { return next_; }

  // Null when the call is of the other kind.
  const v8::FunctionCallbackInfo<v8::Value>* function_call_info() const {
    return is_for_property_ ? nullptr : info_for_function_;
  }
  const v8::PropertyCallbackInfo<v8::Value>* property_call_info() const {
    return is_for_property_ ? info_for_property_ : nullptr;
  }

 protected:
  v8::Isolate* isolate_ = nullptr;
  union {
    const v8::FunctionCallbackInfo<v8::Value>* info_for_function_;
    const v8::PropertyCallbackInfo<v8::Value>* info_for_property_;
  };
  int32_t next_ = 0;
  bool insufficient_arguments_ = false;
  bool is_for_property_ = false;
};

}  // namespace gin

#endif  // GIN_ARGUMENTS_H_
