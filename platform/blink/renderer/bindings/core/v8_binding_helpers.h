#ifndef BLINK_RENDERER_BINDINGS_CORE_V8_BINDING_HELPERS_H_
#define BLINK_RENDERER_BINDINGS_CORE_V8_BINDING_HELPERS_H_

// Helpers of the generated bindings that need engine types.

#include <optional>
#include <string>

#include "blink/renderer/bindings/core/v8_binding.h"
#include "v8.h"

namespace blink {

class DOMWrapperWorld;
class Document;
class Element;
class EventTarget;
class LocalDOMWindow;
class ScriptValueRef;

namespace bindings {

// Reflected content attributes.
std::string ReflectedString(const Element* element, const char* name);
std::optional<std::string> ReflectedNullableString(const Element* element,
                                                   const char* name);
int32_t ReflectedInteger(const Element* element, const char* name,
                         int32_t default_value);
std::string ReflectedURL(const Element* element, const char* name);
void SetReflectedBoolean(Element* element, const char* name, bool value);
void SetReflectedNullableString(Element* element, const char* name,
                                const std::optional<std::string>& value);

// Indexed and named property results: null answers "no such property".
template <typename T>
void SetIndexedResult(const v8::PropertyCallbackInfo<v8::Value>& info,
                      const T& value) {
  v8::Local<v8::Value> v = ToV8(info.GetIsolate(), value);
  if (!v.IsEmpty() && !v->IsNull())
    info.GetReturnValue().Set(v);
}
template <typename T>
void SetNamedResult(const v8::PropertyCallbackInfo<v8::Value>& info,
                    const T& value) {
  SetIndexedResult(info, value);
}
void EnumerateIndices(const v8::PropertyCallbackInfo<v8::Array>& info,
                      uint32_t length);
inline void SetReturn(const v8::PropertyCallbackInfo<v8::Array>& info,
                      const std::vector<std::string>& names) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Array> array =
      v8::Array::New(isolate, static_cast<int>(names.size()));
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  for (size_t i = 0; i < names.size(); ++i)
    array->Set(context, static_cast<uint32_t>(i), V8String(isolate, names[i]))
        .Check();
  info.GetReturnValue().Set(array);
}

// on* handler properties, per world.
void GetEventHandler(const v8::FunctionCallbackInfo<v8::Value>& info,
                     EventTarget* target, const char* type);
void SetEventHandler(const v8::FunctionCallbackInfo<v8::Value>& info,
                     EventTarget* target, const char* type);

// The document of the calling context's window.
Document* CurrentDocument(const v8::FunctionCallbackInfo<v8::Value>& info);

// The constructor of HTML element interfaces: only custom element
// definitions may call it (through super()). In custom/custom_elements.cc.
void HTMLConstructor(const v8::FunctionCallbackInfo<v8::Value>& info);

// A held value as the current world may see it: itself when it is of this
// world (or a primitive), else a structured clone, or null when it cannot
// be cloned. Values never cross worlds as they are.
v8::Local<v8::Value> ValueForCurrentWorld(v8::Isolate* isolate,
                                          const ScriptValueRef& value);

// Calls a script function in its own context and reports what it throws
// (as an uncaught exception of that context). Runs microtasks after it
// when no script was running.
v8::MaybeLocal<v8::Value> InvokeAndReport(v8::Local<v8::Context> context,
                                          v8::Local<v8::Function> function,
                                          v8::Local<v8::Value> receiver,
                                          int argc,
                                          v8::Local<v8::Value> argv[]);

// The world of the running script, and the window it runs in (null in a
// worker or a detached context).
DOMWrapperWorld* CurrentWorld(v8::Isolate* isolate);
LocalDOMWindow* CurrentWindow(v8::Isolate* isolate);

// A promise already resolved with `value` (its reactions run at the next
// microtask checkpoint); empty while script is being terminated.
v8::Local<v8::Promise> ResolvedPromise(v8::Isolate* isolate,
                                       v8::Local<v8::Value> value);

}  // namespace bindings
}  // namespace blink

#endif  // BLINK_RENDERER_BINDINGS_CORE_V8_BINDING_HELPERS_H_
