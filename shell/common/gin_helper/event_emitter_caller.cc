#include "shell/common/gin_helper/event_emitter_caller.h"

#include <optional>

#include "gin/converter.h"
#include "shell/common/gin_helper/microtasks_scope.h"
#include "shell/common/node_includes.h"

namespace gin_helper {

node::Environment* GetNodeEnvironment(v8::Isolate* isolate) {
  if (!isolate->InContext())
    return nullptr;
  v8::HandleScope handle_scope(isolate);
  return node::GetCurrentEnvironment(isolate->GetCurrentContext());
}

v8::Local<v8::Value> CallJsMethod(v8::Isolate* isolate,
                                  v8::Local<v8::Object> object,
                                  const char* method,
                                  std::span<v8::Local<v8::Value>> args) {
  v8::EscapableHandleScope handle_scope(isolate);

  // The resource object stays in this scope, not a shorter one: Node keeps
  // a plain local handle to it while the callback scope is open.
  std::optional<node::CallbackScope> callback_scope;
  v8::Local<v8::Context> current_context;
  node::Environment* current_env = nullptr;
  if (isolate->InContext()) {
    current_context = isolate->GetCurrentContext();
    current_env = node::GetCurrentEnvironment(current_context);
  }
  if (current_env) {
    callback_scope.emplace(isolate, v8::Object::New(isolate),
                           node::async_context{0, 0});
  }

  v8::Local<v8::Context> creation_context;
  if (!object->GetCreationContext().ToLocal(&creation_context))
    creation_context = isolate->GetCurrentContext();
  // Callers have mostly entered the object's context already.
  node::Environment* const creation_env =
      creation_context == current_context
          ? current_env
          : node::GetCurrentEnvironment(creation_context);

  // The method's name is an internalized string made once per isolate, so
  // looking the method up takes the engine's fast path.
  v8::Local<v8::String> name = gin::StringToCachedSymbol(isolate, method);
  v8::MaybeLocal<v8::Value> result;
  {
    MicrotasksScope microtasks_scope(isolate,
                                     creation_context->GetMicrotaskQueue(),
                                     true, v8::MicrotasksScope::kRunMicrotasks);
    v8::Context::Scope context_scope(creation_context);
    v8::Local<v8::Value> function;
    if (!name.IsEmpty() &&
        object->Get(creation_context, name).ToLocal(&function)) {
      if (!function->IsFunction()) {
        result = v8::Undefined(isolate);
      } else if (creation_env) {
        // node::MakeCallback runs only on objects of a Node context;
        // objects of a plain context (unit tests) are called directly.
        result =
            node::MakeCallback(isolate, object, function.As<v8::Function>(),
                               static_cast<int>(args.size()), args.data(),
                               node::async_context{0, 0});
      } else {
        result = function.As<v8::Function>()->Call(
            creation_context, object, static_cast<int>(args.size()),
            args.data());
      }
    }
  }

  v8::Local<v8::Value> value;
  if (!result.ToLocal(&value))
    value = v8::False(isolate);
  callback_scope.reset();
  return handle_scope.Escape(value);
}

v8::Local<v8::Value> EmitEventValue(
    v8::Isolate* isolate,
    v8::Local<v8::Object> object,
    std::string_view name,
    std::span<const v8::Local<v8::Value>> args) {
  v8::EscapableHandleScope handle_scope(isolate);
  // Events carry a few arguments; those fit on the stack, so emitting
  // allocates nothing here.
  constexpr size_t kInlineArgs = 8;
  std::array<v8::Local<v8::Value>, kInlineArgs> inline_args;
  ValueVector heap_args;
  std::span<v8::Local<v8::Value>> converted;
  if (args.size() < kInlineArgs) {
    converted = std::span(inline_args).first(args.size() + 1);
  } else {
    heap_args.resize(args.size() + 1);
    converted = heap_args;
  }
  converted[0] = gin::StringToCachedSymbol(isolate, name);
  for (size_t i = 0; i < args.size(); ++i) {
    converted[i + 1] =
        args[i].IsEmpty() ? v8::Undefined(isolate).As<v8::Value>() : args[i];
  }
  return handle_scope.Escape(CallJsMethod(isolate, object, "emit", converted));
}

}  // namespace gin_helper
