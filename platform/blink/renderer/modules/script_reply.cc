#include "blink/renderer/modules/script_reply.h"

#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/script/run_in_context.h"

namespace blink {

ScriptReply::ScriptReply(v8::Isolate* isolate, v8::Local<v8::Value> function)
    : isolate_(isolate), context_(isolate, isolate->GetCurrentContext()) {
  if (function->IsFunction()) function_.Reset(isolate, function.As<v8::Function>());
}

ScriptReply::~ScriptReply() = default;

void ScriptReply::Run(const Make& make) {
  if (function_.IsEmpty()) return;
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Context> context = context_.Get(isolate_);
  if (!ScriptState::From(context)) return;
  RunInContext(context, [&] {
    Values args = make(isolate_, context);
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Value> ignored;
    if (!function_.Get(isolate_)
             ->Call(context, v8::Undefined(isolate_), static_cast<int>(args.size()), args.data())
             .ToLocal(&ignored))
      return;
  });
}

std::shared_ptr<ScriptReply> MakeScriptReply(
    const v8::FunctionCallbackInfo<v8::Value>& info, int index) {
  return std::make_shared<ScriptReply>(info.GetIsolate(), info[index]);
}

void InstallNativeHalf(v8::Local<v8::Context> context, const bindings::ScriptHalf& half,
                       std::initializer_list<NativeFunction> functions,
                       const char* const* globals, size_t count) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::HandleScope scope(isolate);
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Object> native = v8::Object::New(isolate);
  for (const NativeFunction& entry : functions) {
    v8::Local<v8::Function> function;
    if (v8::Function::New(context, entry.callback).ToLocal(&function))
      native->Set(context, bindings::V8String(isolate, entry.name), function).Check();
  }
  bindings::InstallScriptHalf(context, half, native, globals, count);
}

void ReturnNavigatorExport(const v8::FunctionCallbackInfo<v8::Value>& info,
                           const bindings::ScriptHalf& half, const char* name) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* navigator = bindings::ToImpl<Navigator>(info.Holder());
  if (!navigator) return bindings::ThrowIllegalInvocation(isolate);
  LocalDOMWindow* window = navigator->window();
  if (!window || !window->isSecureContext()) return;
  v8::Local<v8::Context> context = info.Holder()->GetCreationContextChecked();
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Object> exports;
  v8::Local<v8::Value> value;
  if (!bindings::ScriptHalfExports(context, half).ToLocal(&exports) ||
      !exports->Get(context, bindings::V8String(isolate, name)).ToLocal(&value))
    return;
  info.GetReturnValue().Set(value);
}

}  // namespace blink
