/*
 * Puts globals backed by a script into a context and runs that script only when one of them is
 * read. InstallScriptHalf stores the native object in a private of the global and defines the lazy
 * names; a first read lands in LazyGlobal, which picks the property of the same name from the
 * object ScriptHalfExports returns. That object is cached in a second private, so the other names
 * share one run. Installing has to come first, as no script runs without the native object.
 */
#include "blink/renderer/bindings/core/script_half.h"

#include "blink/renderer/bindings/core/v8_binding.h"

namespace blink::bindings {

namespace {

// ForApi gives the same private for the same name across the isolate, so separate calls reach the
// same slot.
v8::Local<v8::Private> Key(v8::Isolate* isolate, const char* name) {
  return v8::Private::ForApi(isolate, V8String(isolate, name));
}

void LazyGlobal(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  const auto* half = static_cast<const ScriptHalf*>(info.Data().As<v8::External>()->Value());
  v8::Local<v8::Context> context;
  // Code of another context may read the global, so the exports come from the context that created
  // the holder.
  if (!info.Holder()->GetCreationContext().ToLocal(&context))
    context = isolate->GetCurrentContext();
  v8::Context::Scope scope(context);
  v8::Local<v8::Object> exports;
  if (!ScriptHalfExports(context, *half).ToLocal(&exports)) return;
  v8::Local<v8::Value> value;
  if (exports->Get(context, name).ToLocal(&value)) info.GetReturnValue().Set(value);
}

}  // namespace

v8::MaybeLocal<v8::Object> ScriptHalfExports(v8::Local<v8::Context> context,
                                             const ScriptHalf& half) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> global = context->Global();
  v8::Local<v8::Value> cached;
  // An absent private reads as undefined, not as a failure, hence the object test.
  if (global->GetPrivate(context, Key(isolate, half.exports_key)).ToLocal(&cached) &&
      cached->IsObject())
    return cached.As<v8::Object>();
  v8::Local<v8::Value> holder;
  if (!global->GetPrivate(context, Key(isolate, half.native_key)).ToLocal(&holder) ||
      !holder->IsObject())
    return {};
  // Errors of the script stop here: the caller gets an empty handle, nothing is cached, and a
  // later call tries again.
  v8::TryCatch try_catch(isolate);
  v8::ScriptOrigin origin(isolate, V8String(isolate, half.name));
  v8::Local<v8::Script> script;
  v8::Local<v8::Value> function;
  if (!v8::Script::Compile(context, V8String(isolate, half.source), &origin).ToLocal(&script) ||
      !script->Run(context).ToLocal(&function) || !function->IsFunction())
    return {};
  v8::Local<v8::Value> argv[] = {holder, global};
  v8::Local<v8::Value> exports;
  if (!function.As<v8::Function>()->Call(context, v8::Undefined(isolate), 2, argv)
           .ToLocal(&exports) ||
      !exports->IsObject())
    return {};
  global->SetPrivate(context, Key(isolate, half.exports_key), exports).Check();
  return exports.As<v8::Object>();
}

bool InstallScriptHalf(v8::Local<v8::Context> context, const ScriptHalf& half,
                       v8::Local<v8::Object> native, const char* const* names,
                       size_t count) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Object> global = context->Global();
  if (global->SetPrivate(context, Key(isolate, half.native_key), native).IsNothing())
    return false;
  v8::Local<v8::External> data = v8::External::New(isolate, const_cast<ScriptHalf*>(&half));
  for (size_t i = 0; i < count; ++i) {
    v8::Local<v8::String> key = V8String(isolate, names[i]);
    if (global->Delete(context, key).IsNothing() ||
        global->SetLazyDataProperty(context, key, LazyGlobal, data, v8::DontEnum).IsNothing())
      return false;
  }
  return true;
}

}  // namespace blink::bindings
