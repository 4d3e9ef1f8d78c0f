// The window's members written by hand.
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/dom/custom_element.h"

namespace blink {

namespace {

// window.Node, window.Event...: made in each context on first use.
void InterfaceObjectGetter(v8::Local<v8::Name> name,
                           const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* type = static_cast<const WrapperTypeInfo*>(
      info.Data().As<v8::External>()->Value());
  v8::Local<v8::Function> function;
  if (V8PerIsolateData::Ensure(isolate)
          .InterfaceTemplate(type)
          ->GetFunction(isolate->GetCurrentContext())
          .ToLocal(&function))
    info.GetReturnValue().Set(function);
}

// The window proxy the holder (a global object) belongs to.
void ReturnGlobalProxy(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Local<v8::Context> context;
  if (info.Holder()->GetCreationContext().ToLocal(&context))
    info.GetReturnValue().Set(context->Global());
}

}  // namespace

namespace custom {

void Window_Install(v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> templ) {
  v8::Local<v8::ObjectTemplate> global = templ->InstanceTemplate();
  for (int i = 0; i < kWrapperTypeInfoCount; ++i) {
    const WrapperTypeInfo* info = kAllWrapperTypeInfos[i];
    global->SetLazyDataProperty(
        bindings::V8AtomicString(isolate, info->interface_name),
        InterfaceObjectGetter,
        v8::External::New(isolate, const_cast<WrapperTypeInfo*>(info)),
        v8::DontEnum);
  }
}

void Window_window_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnGlobalProxy(info);
}

void Window_self_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnGlobalProxy(info);
}

void Window_frames_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnGlobalProxy(info);
}

void Window_customElements_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window)
    return bindings::ThrowIllegalInvocation(isolate);
  // Custom elements belong to the page: isolated worlds see none.
  DOMWrapperWorld* world = ScriptState::WorldOf(isolate->GetCurrentContext());
  if (!world || !world->IsMainWorld()) {
    info.GetReturnValue().SetNull();
    return;
  }
  bindings::SetReturn(info, window->customElements());
}

}  // namespace custom
}  // namespace blink
