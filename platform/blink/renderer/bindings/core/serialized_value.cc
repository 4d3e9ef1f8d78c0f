// Built without RTTI: it subclasses a V8 interface, and the platform's V8
// is built without it.
#include "blink/renderer/bindings/core/serialized_value.h"

#include <cstdlib>

namespace blink {
namespace bindings {

namespace {

class Delegate final : public v8::ValueSerializer::Delegate {
 public:
  Delegate(v8::Isolate* isolate, const ExceptionContext& context)
      : isolate_(isolate), context_(context) {}
  void ThrowDataCloneError(v8::Local<v8::String> message) override {
    ThrowDOMException(isolate_, DOMExceptionCode::kDataCloneError,
                      ErrorPrefix(context_) + ToStdString(isolate_, message));
  }

 private:
  v8::Isolate* isolate_;
  const ExceptionContext& context_;
};

}  // namespace

bool SerializeValue(v8::Isolate* isolate, v8::Local<v8::Value> value,
                    const ExceptionContext& context,
                    std::vector<uint8_t>* out) {
  Delegate delegate(isolate, context);
  v8::ValueSerializer serializer(isolate, &delegate);
  serializer.WriteHeader();
  if (!serializer.WriteValue(isolate->GetCurrentContext(), value)
           .FromMaybe(false))
    return false;
  std::pair<uint8_t*, size_t> data = serializer.Release();
  out->assign(data.first, data.first + data.second);
  free(data.first);
  return true;
}

v8::Local<v8::Value> DeserializeValue(v8::Isolate* isolate,
                                      const std::vector<uint8_t>& bytes) {
  v8::EscapableHandleScope scope(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::TryCatch try_catch(isolate);
  v8::ValueDeserializer deserializer(isolate, bytes.data(), bytes.size());
  v8::Local<v8::Value> value;
  if (!deserializer.ReadHeader(context).FromMaybe(false) ||
      !deserializer.ReadValue(context).ToLocal(&value))
    return scope.Escape(v8::Null(isolate).As<v8::Value>());
  return scope.Escape(value);
}

}  // namespace bindings
}  // namespace blink
