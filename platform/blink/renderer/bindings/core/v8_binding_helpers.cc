/*
 * Connects script-visible properties and calls to engine objects: element attributes read and
 * written as property values, on* handlers stored per world, values copied between worlds, and
 * script functions run with their errors reported. The functions keep no state of their own. Those
 * that need a world or window take it from the isolate's current context, so what they answer
 * depends on which context is entered at the call. InvokeAndReport differs in that it enters the
 * context it is given, and it may run microtasks once it has left it.
 */
#include "blink/renderer/bindings/core/v8_binding_helpers.h"

#include "blink/renderer/bindings/core/thread_script_host.h"

#include <cstdlib>

#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/core/messaging/message_port.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_event_listener.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/dom/custom_element.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {
namespace bindings {

// A missing attribute and an empty one both read as an empty string; ReflectedNullableString keeps
// the two apart.
std::string ReflectedString(const Element* element, const char* name) {
  const std::string* v = element->FastGetAttribute(name);
  return v ? *v : std::string();
}

std::optional<std::string> ReflectedNullableString(const Element* element,
                                                   const char* name) {
  const std::string* v = element->FastGetAttribute(name);
  if (!v)
    return std::nullopt;
  return *v;
}

// Parses a leading decimal number and ignores what follows it: " 12px" gives 12, while "px" or an
// empty value gives default_value.
int32_t ReflectedInteger(const Element* element, const char* name,
                         int32_t default_value) {
  const std::string* v = element->FastGetAttribute(name);
  if (!v)
    return default_value;
  const char* start = v->c_str();
  while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r' ||
         *start == '\f')
    ++start;
  char* end = nullptr;
  // strtol leaves `end` at `start` when it finds no digits, which is how a text without a number
  // is told from a real 0.
  long n = strtol(start, &end, 10);
  if (end == start)
    return default_value;
  return static_cast<int32_t>(n);
}

// Resolves the attribute against the element's document. A value that does not form a valid URL
// comes back as written, and a missing attribute gives an empty string.
std::string ReflectedURL(const Element* element, const char* name) {
  const std::string* v = element->FastGetAttribute(name);
  if (!v)
    return std::string();
  GURL url = element->GetDocument().CompleteURL(*v);
  return url.is_valid() ? url.spec() : *v;
}

// Presence alone means true, so false has to remove the attribute; writing any text, even "false",
// would still read as set.
void SetReflectedBoolean(Element* element, const char* name, bool value) {
  if (value)
    element->SetAttributeInternal(name, "");
  else
    element->RemoveAttributeInternal(name);
}

// No value removes the attribute, while an empty string still sets it.
void SetReflectedNullableString(Element* element, const char* name,
                                const std::optional<std::string>& value) {
  if (value)
    element->SetAttributeInternal(name, *value);
  else
    element->RemoveAttributeInternal(name);
}

// Answers which indices exist: length 3 gives [0, 1, 2], and length 0 an empty array. Check()
// aborts the process if an element cannot be stored.
void EnumerateIndices(const v8::PropertyCallbackInfo<v8::Array>& info,
                      uint32_t length) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Array> array = v8::Array::New(isolate, static_cast<int>(length));
  for (uint32_t i = 0; i < length; ++i)
    array->Set(context, i, v8::Integer::NewFromUnsigned(isolate, i)).Check();
  info.GetReturnValue().Set(array);
}

namespace {

// The calling world, for a handler of `target` (throws without target).
bool HandlerWorld(const v8::FunctionCallbackInfo<v8::Value>& info,
                  EventTarget* target, DOMWrapperWorld** world) {
  v8::Isolate* isolate = info.GetIsolate();
  // On this path *world stays unset and an exception is pending, so callers must return at once.
  if (!target) {
    ThrowIllegalInvocation(isolate);
    return false;
  }
  *world = ScriptState::WorldOf(isolate->GetCurrentContext());
  return true;
}

}  // namespace

void GetEventHandler(const v8::FunctionCallbackInfo<v8::Value>& info,
                     EventTarget* target, const char* type) {
  DOMWrapperWorld* world;
  if (!HandlerWorld(info, target, &world))
    return;
  // The lookup goes by type and world, so a handler set in one world reads as null in another. The
  // cast relies on attribute listeners being JSEventHandler objects, as SetEventHandler stores
  // them.
  auto* handler = static_cast<JSEventHandler*>(
      target->GetAttributeEventListener(type, world));
  if (!handler) {
    info.GetReturnValue().SetNull();
    return;
  }
  // May compile the text of an on* attribute on first read. Text that does not compile gives an
  // empty handle, shown to script as null.
  v8::Local<v8::Value> fn = handler->GetFunction(*target);
  if (fn.IsEmpty())
    info.GetReturnValue().SetNull();
  else
    info.GetReturnValue().Set(fn);
}

void SetEventHandler(const v8::FunctionCallbackInfo<v8::Value>& info,
                     EventTarget* target, const char* type) {
  v8::Isolate* isolate = info.GetIsolate();
  DOMWrapperWorld* world;
  if (!HandlerWorld(info, target, &world))
    return;
  // A missing argument reads as undefined, so it clears the handler just as null does.
  v8::Local<v8::Value> value = info[0];
  // Anything but a function (or an object, as browsers accept) clears.
  if (!value->IsFunction()) {
    target->SetAttributeEventListener(type, nullptr, world);
    return;
  }
  target->SetAttributeEventListener(
      type,
      JSEventHandler::CreateFromFunction(isolate, world,
                                         value.As<v8::Function>()),
      world);
  // Setting a port's onmessage starts it.
  if (target->GetWrapperTypeInfo() == &kMessagePortWrapperTypeInfo &&
      std::string(type) == "message")
    static_cast<MessagePort*>(target)->start();
}

Document* CurrentDocument(const v8::FunctionCallbackInfo<v8::Value>& info) {
  LocalDOMWindow* window = CurrentWindow(info.GetIsolate());
  return window ? window->document() : nullptr;
}

v8::Local<v8::Value> ValueForCurrentWorld(v8::Isolate* isolate,
                                          const ScriptValueRef& ref) {
  if (ref.IsEmpty())
    return v8::Null(isolate);
  v8::Local<v8::Context> current = isolate->GetCurrentContext();
  v8::Local<v8::Value> value = ref.Get(isolate);
  if (!value->IsObject() ||
      ref.world() == ScriptState::WorldOf(current))
    return value;
  // Another world's object: a structured clone made in its own context.
  v8::Local<v8::Context> source;
  // Serializing below has to run in the object's own context, so an object that has none reads as
  // null.
  if (!value.As<v8::Object>()->GetCreationContext().ToLocal(&source))
    return v8::Null(isolate);
  v8::EscapableHandleScope scope(isolate);
  // Swallows what a failed clone throws, for instance for a function, so the caller sees null and
  // no pending exception.
  v8::TryCatch try_catch(isolate);
  std::pair<uint8_t*, size_t> data{nullptr, 0};
  {
    // The object's getters may run while it is written, and they must run in its own context. The
    // scope closes before reading, so that the clone is built with the current context entered.
    v8::Context::Scope source_scope(source);
    v8::ValueSerializer serializer(isolate);
    serializer.WriteHeader();
    if (!serializer.WriteValue(source, value).FromMaybe(false))
      return v8::Null(isolate);
    // Release() hands the buffer over to this function; on the early return above, the serializer
    // still owns it and frees it itself.
    data = serializer.Release();
  }
  v8::Local<v8::Value> clone;
  {
    // The deserializer reads straight from the buffer, so it must be gone before the buffer is
    // freed. Each call builds a new clone, so two reads of one value give objects that are not
    // identical.
    v8::ValueDeserializer deserializer(isolate, data.first, data.second);
    if (!deserializer.ReadHeader(current).FromMaybe(false) ||
        !deserializer.ReadValue(current).ToLocal(&clone))
      clone = v8::Null(isolate);
  }
  free(data.first);
  return scope.Escape(clone);
}

v8::MaybeLocal<v8::Value> InvokeAndReport(v8::Local<v8::Context> context,
                                          v8::Local<v8::Function> function,
                                          v8::Local<v8::Value> receiver,
                                          int argc,
                                          v8::Local<v8::Value> argv[]) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  // Must be read before the context is entered below, since afterwards InContext() is true in
  // every case.
  bool outermost = !isolate->InContext();
  v8::Local<v8::Value> result;
  {
    v8::Context::Scope context_scope(context);
    v8::TryCatch try_catch(isolate);
    // An exception ends here: the caller gets an empty result and nothing pending. The context's
    // frame reports it, or the thread's host when there is no frame. Termination is not an error
    // of the script and goes unreported.
    if (!function->Call(context, receiver, argc, argv).ToLocal(&result)) {
      result = v8::Local<v8::Value>();
      if (try_catch.HasCaught() && !try_catch.HasTerminated()) {
        if (LocalFrame* frame = LocalFrame::FromContext(context))
          frame->ReportException(context, try_catch.Exception(),
                                 try_catch.Message());
        else if (ThreadScriptHost* host = ThreadScriptHost::Current())
          host->ReportException(context, try_catch.Exception(),
                                try_catch.Message());
      }
    }
  }
  // Runs after the context scope and the TryCatch have closed, so errors thrown by microtasks are
  // not taken for errors of this call.
  if (outermost && !isolate->IsExecutionTerminating())
    isolate->PerformMicrotaskCheckpoint();
  if (result.IsEmpty())
    return v8::MaybeLocal<v8::Value>();
  return scope.Escape(result);
}

DOMWrapperWorld* CurrentWorld(v8::Isolate* isolate) {
  return ScriptState::WorldOf(isolate->GetCurrentContext());
}

LocalDOMWindow* CurrentWindow(v8::Isolate* isolate) {
  ScriptState* state = ScriptState::Current(isolate);
  return state ? state->window() : nullptr;
}

// Follows the usual resolve rules: if `value` is itself a promise, the result takes on its outcome
// and may still be pending.
v8::Local<v8::Promise> ResolvedPromise(v8::Isolate* isolate,
                                       v8::Local<v8::Value> value) {
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver;
  // Both fail only while script is being terminated: answer nothing then
  // instead of aborting the renderer.
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver) ||
      resolver->Resolve(context, value).IsNothing())
    return {};
  return resolver->GetPromise();
}

}  // namespace bindings
}  // namespace blink
