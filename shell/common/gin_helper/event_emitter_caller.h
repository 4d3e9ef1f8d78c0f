#ifndef SHELL_COMMON_GIN_HELPER_EVENT_EMITTER_CALLER_H_
#define SHELL_COMMON_GIN_HELPER_EVENT_EMITTER_CALLER_H_

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "gin/converter.h"
#include "v8.h"

namespace node {
class Environment;
}

namespace gin_helper {

using ValueVector = std::vector<v8::Local<v8::Value>>;

// The Node environment of the isolate's current context; null when the
// isolate is in no context or the context is not a Node context.
node::Environment* GetNodeEnvironment(v8::Isolate* isolate);

// Calls `object[method](...args)` from native code: the one way native code
// calls into JavaScript for events. When the current context belongs to a
// Node environment, the call runs in a Node callback scope (so Node's tick
// queue and microtasks run when it ends) through node::MakeCallback;
// otherwise the method is called directly. Returns the method's result
// (undefined when `object` has no such method), or false when the method
// threw.
v8::Local<v8::Value> CallJsMethod(v8::Isolate* isolate,
                                  v8::Local<v8::Object> object,
                                  const char* method,
                                  std::span<v8::Local<v8::Value>> args);

// The same with native arguments, each converted with its gin::Converter.
// When one cannot be converted nothing is called and false is returned.
template <typename... Args>
v8::Local<v8::Value> CallMethod(v8::Isolate* isolate,
                                v8::Local<v8::Object> object,
                                const char* method,
                                Args&&... args) {
  v8::EscapableHandleScope handle_scope(isolate);
  std::array<v8::Local<v8::Value>, sizeof...(Args)> converted = {
      gin::ConvertToV8(isolate, std::forward<Args>(args))...};
  for (const v8::Local<v8::Value>& value : converted) {
    if (value.IsEmpty())
      return handle_scope.Escape(v8::False(isolate));
  }
  return handle_scope.Escape(CallJsMethod(isolate, object, method, converted));
}

// object.emit(name, ...args) with already converted arguments.
v8::Local<v8::Value> EmitEventValue(v8::Isolate* isolate,
                                    v8::Local<v8::Object> object,
                                    std::string_view name,
                                    std::span<const v8::Local<v8::Value>> args);

inline v8::Local<v8::Value> EmitEventValue(
    v8::Isolate* isolate,
    v8::Local<v8::Object> object,
    std::string_view name,
    std::initializer_list<v8::Local<v8::Value>> args) {
  return EmitEventValue(isolate, object, name,
                        std::span(args.begin(), args.size()));
}

// object.emit(name, ...args), each argument converted with its
// gin::Converter (an event object is passed as its gin::Handle).
template <typename... Args>
v8::Local<v8::Value> EmitEvent(v8::Isolate* isolate,
                               v8::Local<v8::Object> object,
                               std::string_view name,
                               Args&&... args) {
  v8::EscapableHandleScope handle_scope(isolate);
  std::array<v8::Local<v8::Value>, sizeof...(Args) + 1> converted = {
      gin::StringToCachedSymbol(isolate, name),
      gin::ConvertToV8(isolate, std::forward<Args>(args))...};
  for (const v8::Local<v8::Value>& value : converted) {
    if (value.IsEmpty())
      return handle_scope.Escape(v8::False(isolate));
  }
  return handle_scope.Escape(CallJsMethod(isolate, object, "emit", converted));
}

}  // namespace gin_helper

#endif  // SHELL_COMMON_GIN_HELPER_EVENT_EMITTER_CALLER_H_
