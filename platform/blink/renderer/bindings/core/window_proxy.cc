/*
 * Builds the script context of a window, ties it to the engine's window object and later cuts that
 * tie. The order is CreateContext, BindGlobal, DisposeContext. Two objects are involved: the
 * global proxy that scripts hold, and the real global behind it, reached as the proxy's prototype.
 * Both carry the window pointer in internal fields, but only the proxy is registered in
 * WrapperStore.
 */
#include "blink/renderer/bindings/core/window_proxy.h"

#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/console.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

v8::Local<v8::Context> WindowProxy::CreateContext(v8::Isolate* isolate,
                                                  LocalDOMWindow* window,
                                                  DOMWrapperWorld* world) {
  v8::EscapableHandleScope scope(isolate);
  V8PerIsolateData& data = V8PerIsolateData::Ensure(isolate);
  v8::Local<v8::FunctionTemplate> window_template =
      data.InterfaceTemplate(&kWindowWrapperTypeInfo);
  v8::Local<v8::Context> context = v8::Context::New(
      isolate, nullptr, window_template->InstanceTemplate());
  // An empty handle means the context could not be made; callers must check for it.
  if (context.IsEmpty())
    return context;
  v8::Context::Scope context_scope(context);
  // DOMException's prototype chains to Error.prototype.
  v8::Local<v8::Value> error_ctor, error_proto;
  v8::Local<v8::Function> dom_exception;
  v8::Local<v8::Value> dom_exception_proto;
  // Done for each new context, since every context has its own Error.prototype, which a shared
  // template cannot inherit from. It makes a DOMException pass "instanceof Error". If a lookup
  // fails, the link is skipped and the context is still returned.
  if (context->Global()
          ->Get(context, bindings::V8AtomicString(isolate, "Error"))
          .ToLocal(&error_ctor) &&
      error_ctor.As<v8::Object>()
          ->Get(context, bindings::V8AtomicString(isolate, "prototype"))
          .ToLocal(&error_proto) &&
      data.InterfaceTemplate(&kDOMExceptionWrapperTypeInfo)
          ->GetFunction(context)
          .ToLocal(&dom_exception) &&
      dom_exception->Get(context, bindings::V8AtomicString(isolate, "prototype"))
          .ToLocal(&dom_exception_proto)) {
    dom_exception_proto.As<v8::Object>()
        ->SetPrototype(context, error_proto)
        .Check();
  }
  InstallConsole(context);
  return scope.Escape(context);
}

void WindowProxy::BindGlobal(v8::Isolate* isolate,
                             v8::Local<v8::Context> context,
                             LocalDOMWindow* window, DOMWrapperWorld* world) {
  v8::HandleScope scope(isolate);
  v8::Local<v8::Object> proxy = context->Global();
  v8::Local<v8::Object> global = proxy->GetPrototype().As<v8::Object>();
  // The global object answers for the window as well (as the holder of
  // the window's own members); the proxy is what scripts see.
  global->SetAlignedPointerInInternalField(
      kWrapperTypeInfoField,
      const_cast<WrapperTypeInfo*>(&kWindowWrapperTypeInfo));
  // This raw pointer takes no reference. The window is kept alive by the reference that Associate
  // takes for the proxy's entry, and releasing that entry does not clear this field.
  global->SetAlignedPointerInInternalField(kWrapperObjectField, window);
  // From here WrapperStore finds the proxy as the window's wrapper in this world. ToV8 never
  // creates one for a window, so this must happen before the window is handed to script.
  WrapperStore::Associate(isolate, window, &kWindowWrapperTypeInfo, world,
                          proxy);
}

// Must run while the proxy is still attached to its global, because the global is reached through
// it.
void WindowProxy::DisposeContext(v8::Isolate* isolate,
                                 v8::Local<v8::Context> context) {
  v8::HandleScope scope(isolate);
  // Scripts of other frames may still hold this window: its members stop
  // reaching the engine (they find no object and throw).
  v8::Local<v8::Object> global =
      context->Global()->GetPrototype().As<v8::Object>();
  // Undefined does not read as a small integer, so WrapperStore::TypeOf stops at its field check
  // and reports no type.
  global->SetInternalField(kWrapperTypeInfoField, v8::Undefined(isolate));
  global->SetInternalField(kWrapperObjectField, v8::Undefined(isolate));
}

}  // namespace blink
