// Event bindings written by hand: listeners and values of script.
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/v8_dictionaries.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/serialized_value.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/v8_event_listener.h"
#include "blink/renderer/core/dom/abort_signal.h"
#include "blink/renderer/core/events/event.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

// An EventTarget made by `new EventTarget()`.
class PlainEventTarget final : public EventTarget {
 public:
  // Supplies the type under which the object is wrapped. It is the same type info that
  // EventTarget_Constructor passes when it ties the object to the script's this.
  const WrapperTypeInfo* GetWrapperTypeInfo() const override {
    return &kEventTargetWrapperTypeInfo;
  }
};

using bindings::CurrentWorld;

// The callback and options of add/removeEventListener; false when it
// threw or there is nothing to do (a null callback).
bool ReadListenerArguments(const v8::FunctionCallbackInfo<v8::Value>& info,
                           const ExceptionContext& ctx, bool add,
                           std::string* type, v8::Local<v8::Object>* callback,
                           AddEventListenerOptions* options) {
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 2) {
    bindings::ThrowNotEnoughArguments(isolate, ctx, 2, info.Length());
    return false;
  }
  ArgContext ac1{isolate, &ctx, 1};
  // The type is converted before the callback is looked at, so a type whose toString throws still
  // raises its error even when the callback is null.
  if (!bindings::ToDOMString(ac1, info[0], type))
    return false;
  // This returns false with no exception pending. The callers only return on false, so adding or
  // removing null quietly does nothing.
  if (info[1]->IsNullOrUndefined())
    return false;
  ArgContext ac2{isolate, &ctx, 2};
  if (!bindings::ToObject(ac2, info[1], callback))
    return false;
  // With two arguments the options become undefined, which the non-object branch below reads as
  // capture = false.
  v8::Local<v8::Value> opts =
      info.Length() > 2 ? info[2] : v8::Undefined(isolate).As<v8::Value>();
  if (opts->IsObject()) {
    ArgContext ac3{isolate, &ctx, 3};
    ac3.dictionary = add ? "AddEventListenerOptions" : "EventListenerOptions";
    v8::Local<v8::Value> v;
    // The member name is written into the shared context before each read, so that an error names
    // the member at fault. capture is read first and is the one member removal uses, because a
    // listener is identified by type, callback and capture.
    ac3.member = "capture";
    if (!bindings::DictionaryGet(ac3, opts, "capture", &v))
      return false;
    options->capture = v->BooleanValue(isolate);
    // Removal stops after capture. The getters of once, passive and signal are then not run at
    // all, which script could observe.
    if (add) {
      ac3.member = "once";
      if (!bindings::DictionaryGet(ac3, opts, "once", &v))
        return false;
      options->once = v->BooleanValue(isolate);
      ac3.member = "passive";
      if (!bindings::DictionaryGet(ac3, opts, "passive", &v))
        return false;
      // passive is written only when script gave a value. An absent member leaves the option at
      // its initial state, so that "not given" is not turned into an explicit false.
      if (!v->IsUndefined())
        options->passive = v->BooleanValue(isolate);
      ac3.member = "signal";
      if (!bindings::DictionaryGet(ac3, opts, "signal", &v))
        return false;
      if (!v->IsUndefined()) {
        AbortSignal* signal = nullptr;
        // An absent signal is fine, but null is refused here, as is an object of another type.
        // Success therefore means that signal points to a real AbortSignal.
        if (!bindings::ToInterface(ac3, v, &kAbortSignalWrapperTypeInfo, false,
                                   &signal))
          return false;
        options->signal = signal;
      }
    }
  } else {
    // The older form passes a bare boolean, and any primitive is accepted by its truth value: true
    // or 1 mean capture, while false, 0, null or undefined do not.
    options->capture = opts->BooleanValue(isolate);
  }
  return true;
}

// addEventListener (add) and removeEventListener: the listener is the
// callback in the calling world.
void ChangeListener(const v8::FunctionCallbackInfo<v8::Value>& info,
                    bool add) {
  static const ExceptionContext add_ctx{ExceptionContext::Kind::kOperation,
                                        "EventTarget", "addEventListener"};
  static const ExceptionContext remove_ctx{
      ExceptionContext::Kind::kOperation, "EventTarget", "removeEventListener"};
  v8::Isolate* isolate = info.GetIsolate();
  // Both operations accept any wrapped EventTarget as receiver, so this one path serves nodes,
  // windows and plain targets alike.
  EventTarget* impl = bindings::ToImpl<EventTarget>(info.Holder());
  if (!impl) {
    bindings::ThrowIllegalInvocation(isolate);
    return;
  }
  std::string type;
  v8::Local<v8::Object> callback;
  AddEventListenerOptions options;
  if (!ReadListenerArguments(info, add ? add_ctx : remove_ctx, add, &type,
                             &callback, &options))
    return;
  // Removal asks for a listener in the same way as adding does, from the callback and the current
  // world. A callback added in one world is thus not named by a removal from another, even if the
  // two share the page.
  scoped_refptr<JSEventListener> listener =
      JSEventListener::Create(isolate, CurrentWorld(isolate), callback);
  // Adding hands over the reference, while removal lends a raw pointer that stays valid until the
  // function returns. Of the options, removal passes on just capture.
  if (add)
    impl->addEventListener(type, std::move(listener), options);
  else
    impl->removeEventListener(type, listener.get(), options.capture);
}

// MediaQueryList's addListener(callback) (add) and removeListener: the
// callback as a listener of its change events.
void ChangeMediaListener(const v8::FunctionCallbackInfo<v8::Value>& info,
                         bool add) {
  static const ExceptionContext add_ctx{ExceptionContext::Kind::kOperation,
                                        "MediaQueryList", "addListener"};
  static const ExceptionContext remove_ctx{
      ExceptionContext::Kind::kOperation, "MediaQueryList", "removeListener"};
  v8::Isolate* isolate = info.GetIsolate();
  EventTarget* impl = bindings::ToImpl<EventTarget>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1) {
    bindings::ThrowNotEnoughArguments(isolate, add ? add_ctx : remove_ctx, 1,
                                      0);
    return;
  }
  // A null callback is ignored without an error for both operations, but only after the check for
  // the number of arguments: addListener() throws, addListener(null) does not.
  if (info[0]->IsNullOrUndefined())
    return;
  ArgContext ac{isolate, add ? &add_ctx : &remove_ctx, 1};
  v8::Local<v8::Object> callback;
  if (!bindings::ToObject(ac, info[0], &callback))
    return;
  scoped_refptr<JSEventListener> listener =
      JSEventListener::Create(isolate, CurrentWorld(isolate), callback);
  // The listener is registered under "change" with capture false, and removal uses the same pair.
  // The two must stay alike, or removeListener would no longer find what addListener registered.
  if (add)
    impl->addEventListener("change", std::move(listener), false);
  else
    impl->removeEventListener("change", listener.get(), false);
}

}  // namespace

namespace custom {

void MediaQueryList_addListener_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ChangeMediaListener(info, true);
}

void MediaQueryList_removeListener_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ChangeMediaListener(info, false);
}

void EventTarget_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "EventTarget"))
    return;
  // The local reference ends with this function. It has to live until the association below is
  // made, since from then on the wrapper is what ties the object to script.
  scoped_refptr<EventTarget> target(new PlainEventTarget());
  bindings::AssociateWithThis(info, target.get(), &kEventTargetWrapperTypeInfo);
}

void EventTarget_addEventListener_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ChangeListener(info, true);
}

void EventTarget_removeEventListener_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ChangeListener(info, false);
}

// --- events carrying script values ---------------------------------------------

namespace {

// The event type and init dictionary of an event constructor.
template <typename Init>
bool ReadEventInit(const v8::FunctionCallbackInfo<v8::Value>& info,
                   const ExceptionContext& ctx,
                   bool (*convert)(const ArgContext&, v8::Local<v8::Value>,
                                   Init*),
                   std::string* type, Init* init, v8::Local<v8::Value>* dict) {
  // Reads the arguments in order, type first and dictionary second. The raw dictionary is handed
  // back as well as the converted one, because the caller still has to read members that are kept
  // as script values and have no place in Init.
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1) {
    bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
    return false;
  }
  ArgContext ac1{isolate, &ctx, 1};
  if (!bindings::ToDOMString(ac1, info[0], type))
    return false;
  *dict = info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>();
  ArgContext ac2{isolate, &ctx, 2};
  // The dictionary is converted even when it is undefined, so the converter decides what an absent
  // init means. On false the exception is pending and the caller must not associate the event.
  return convert(ac2, *dict, init);
}

// A member of the init dictionary kept as a script value.
bool ReadAnyMember(v8::Isolate* isolate, const ExceptionContext& ctx,
                   v8::Local<v8::Value> dict, const char* dictionary,
                   const char* member, ScriptValueRef& out) {
  // The index is 2 because the init dictionary is the second argument of the event constructors
  // that use this. Member and dictionary name serve the error text.
  ArgContext ac{isolate, &ctx, 2, member, dictionary};
  v8::Local<v8::Value> v;
  if (!bindings::DictionaryGet(ac, dict, member, &v))
    return false;
  // An undefined member leaves the slot empty, just as if it had not been given, and the getters
  // then apply their own default. An explicit null is stored as a value.
  if (!v->IsUndefined())
    out.Set(isolate, CurrentWorld(isolate), v);
  return true;
}

// An event whose init dictionary carries one script value (detail,
// error, state), kept with the world that made it.
template <typename EventT, typename InitT>
void ConstructWithValue(
    const v8::FunctionCallbackInfo<v8::Value>& info, const char* name,
    bool (*convert)(const ArgContext&, v8::Local<v8::Value>, InitT*),
    const char* dictionary, const char* member,
    scoped_refptr<EventT> (*create)(const std::string&, const InitT&),
    ScriptValueRef& (EventT::*slot)(), const WrapperTypeInfo* type_info) {
  // Checks that the call came through new, reads the arguments, creates the event, and then fills
  // the slot that the member pointer selects. Only a complete event is associated with this, so an
  // error on the way leaves no half-built event behind a wrapper.
  if (!bindings::CheckConstructCall(info, name))
    return;
  const ExceptionContext ctx{ExceptionContext::Kind::kConstructor, name,
                             nullptr};
  std::string type;
  InitT init;
  v8::Local<v8::Value> dict;
  if (!ReadEventInit<InitT>(info, ctx, convert, &type, &init, &dict))
    return;
  scoped_refptr<EventT> event = create(type, init);
  // The script value is read after the event exists, because it is written straight into the
  // event's own slot. Its getter therefore runs after those that the converter has read.
  if (!ReadAnyMember(info.GetIsolate(), ctx, dict, dictionary, member,
                     ((*event).*slot)()))
    return;
  bindings::AssociateWithThis(info, event.get(), type_info);
}

// Returns a held value as the calling world may see it.
template <typename T>
void ReturnHeldValue(const v8::FunctionCallbackInfo<v8::Value>& info,
                     ScriptValueRef& (T::*slot)()) {
  T* impl = bindings::ToImpl<T>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  ScriptValueRef& value = (impl->*slot)();
  // Returning without setting a value gives script undefined. The error of an ErrorEvent and the
  // reason of a signal that has not been aborted read this way.
  if (value.IsEmpty())
    return;
  info.GetReturnValue().Set(
      bindings::ValueForCurrentWorld(info.GetIsolate(), value));
}

// A serialized value deserialized once per world.
v8::Local<v8::Value> Deserialized(v8::Isolate* isolate,
                                  const std::vector<uint8_t>& bytes,
                                  ScriptValueRef& cache) {
  // The first read fills the cache and later ones return the same object, so event.data ===
  // event.data holds within a world. The caller has to pass the slot of the current world, since
  // the cached value is returned here without a conversion.
  if (!cache.IsEmpty())
    return cache.Get(isolate);
  // Blobs and files in it come back with their bytes.
  v8::Local<v8::Value> value = bindings::DeserializeValue(isolate, bytes);
  cache.Set(isolate, CurrentWorld(isolate), value);
  return value;
}

}  // namespace

void CustomEvent_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConstructWithValue<CustomEvent, EventInit>(
      info, "CustomEvent", &ConvertCustomEventInit, "CustomEventInit", "detail",
      &CustomEvent::Create, &CustomEvent::detail, &kCustomEventWrapperTypeInfo);
}

void CustomEvent_detail_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  CustomEvent* impl = bindings::ToImpl<CustomEvent>(info.Holder());
  // There is no early return for an empty slot as in ReturnHeldValue, because that would make the
  // getter read undefined.
  if (!impl)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // A missing detail reads as null.
  info.GetReturnValue().Set(
      bindings::ValueForCurrentWorld(info.GetIsolate(), impl->detail()));
}

void CustomEvent_initCustomEvent_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "CustomEvent", "initCustomEvent"};
  v8::Isolate* isolate = info.GetIsolate();
  CustomEvent* impl = bindings::ToImpl<CustomEvent>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string type;
  ArgContext ac{isolate, &ctx, 1};
  // The type is converted before the check for dispatch, so its toString runs, and may throw, even
  // when the call then changes nothing.
  if (!bindings::ToDOMString(ac, info[0], &type))
    return;
  // An event under dispatch keeps its type, flags and detail. Otherwise a listener could change
  // the event for the listeners that come after it.
  if (impl->IsBeingDispatched())
    return;
  // Reading an argument past the end yields undefined in V8, so initCustomEvent("x") makes an
  // event that neither bubbles nor can be cancelled.
  impl->initEvent(type, info[1]->BooleanValue(isolate),
                  info[2]->BooleanValue(isolate));
  // The old detail is cleared first, so a second init with three or fewer arguments does not keep
  // the value of the first.
  impl->detail().Clear();
  if (info.Length() > 3)
    impl->detail().Set(isolate, CurrentWorld(isolate), info[3]);
}

void MessageEvent_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "MessageEvent"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "MessageEvent", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  std::string type;
  MessageEventInit init;
  v8::Local<v8::Value> dict;
  // The common members are converted first. source and data are then read from the raw dictionary,
  // the one because it is a union of two types, the other because it stays a script value.
  if (!ReadEventInit<MessageEventInit>(info, ctx, &ConvertMessageEventInit,
                                       &type, &init, &dict))
    return;
  ArgContext ac{isolate, &ctx, 2, "source", "MessageEventInit"};
  v8::Local<v8::Value> source;
  if (!bindings::DictionaryGet(ac, dict, "source", &source))
    return;
  if (!source->IsNullOrUndefined()) {
    // No particular type is asked for here, because either of two types would do. The test below
    // then decides by the type info.
    ScriptWrappable* w = WrapperStore::ToScriptWrappable(source, nullptr);
    const WrapperTypeInfo* t = WrapperStore::TypeOf(source);
    // The null test has to come first: for a value that wraps nothing there is no type info to
    // rely on. Windows are matched through inheritance, message ports by their exact interface
    // name.
    if (!w || !(t->IsSubclassOf(&kWindowWrapperTypeInfo) ||
                t->interface_name == std::string("MessagePort"))) {
      bindings::ThrowTypeError(isolate, bindings::NotOfType(ac, "(WindowProxy or MessagePort)"));
      return;
    }
    // The cast is sound because both types let through above are event targets. The pointer is
    // stored before the event is created, since Create takes its values from init.
    init.source = static_cast<EventTarget*>(w);
  }
  scoped_refptr<MessageEvent> event = MessageEvent::Create(type, std::move(init));
  if (!ReadAnyMember(isolate, ctx, dict, "MessageEventInit", "data",
                     event->data()))
    return;
  bindings::AssociateWithThis(info, event.get(), &kMessageEventWrapperTypeInfo);
}

void MessageEvent_data_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  MessageEvent* impl = bindings::ToImpl<MessageEvent>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(isolate);
  // There are two sources for the data. A value given by script in the constructor wins, and only
  // without it are the serialized bytes used, which is the case of a posted message.
  if (!impl->data().IsEmpty()) {
    info.GetReturnValue().Set(
        bindings::ValueForCurrentWorld(isolate, impl->data()));
    return;
  }
  // With neither a value nor bytes the data is null. The test also keeps an empty buffer away from
  // the deserializer.
  if (impl->serialized_data().empty()) {
    info.GetReturnValue().SetNull();
    return;
  }
  // Each world has its own slot, so an extension's script and the page get separate objects from
  // the same bytes and cannot change each other's copy.
  info.GetReturnValue().Set(Deserialized(
      isolate, impl->serialized_data(), impl->DataForWorld(CurrentWorld(isolate))));
}

void MessageEvent_ports_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  MessageEvent* impl = bindings::ToImpl<MessageEvent>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  v8::Local<v8::Value> ports = bindings::ToV8(info.GetIsolate(), impl->ports());
  // The array is frozen so that script cannot alter the list of ports. Check() ends the process if
  // freezing fails, which is not expected for a plain array.
  if (ports->IsObject()) {
    ports.As<v8::Object>()
        ->SetIntegrityLevel(info.GetIsolate()->GetCurrentContext(),
                            v8::IntegrityLevel::kFrozen)
        .Check();
  }
  info.GetReturnValue().Set(ports);
}

void ErrorEvent_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConstructWithValue<ErrorEvent, ErrorEventInit>(
      info, "ErrorEvent", &ConvertErrorEventInit, "ErrorEventInit", "error",
      &ErrorEvent::Create, &ErrorEvent::error, &kErrorEventWrapperTypeInfo);
}

void ErrorEvent_error_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnHeldValue<ErrorEvent>(info, &ErrorEvent::error);
}

void PopStateEvent_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ConstructWithValue<PopStateEvent, EventInit>(
      info, "PopStateEvent", &ConvertPopStateEventInit, "PopStateEventInit",
      "state", &PopStateEvent::Create, &PopStateEvent::state,
      &kPopStateEventWrapperTypeInfo);
}

void PopStateEvent_state_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  PopStateEvent* impl = bindings::ToImpl<PopStateEvent>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(isolate);
  // The order is the same as for the data of a message: a state given by script first, then the
  // serialized one, then null.
  if (!impl->state().IsEmpty()) {
    info.GetReturnValue().Set(
        bindings::ValueForCurrentWorld(isolate, impl->state()));
    return;
  }
  if (impl->serialized_state().empty()) {
    info.GetReturnValue().SetNull();
    return;
  }
  // The state is deserialized on the first read in each world and kept in that world's slot, so
  // repeated reads yield the same object.
  info.GetReturnValue().Set(Deserialized(isolate, impl->serialized_state(),
                                         impl->StateForWorld(CurrentWorld(isolate))));
}

// --- abort ---------------------------------------------------------------------

void AbortController_Constructor(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "AbortController"))
    return;
  // The controller brings its own signal, which abort() below reaches through signal(). Script
  // does not create the signal by itself here.
  scoped_refptr<AbortController> controller = AbortController::Create();
  bindings::AssociateWithThis(info, controller.get(),
                              &kAbortControllerWrapperTypeInfo);
}

void AbortController_abort_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  AbortController* impl = bindings::ToImpl<AbortController>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(isolate);
  AbortSignal* signal = impl->signal();
  // A second abort() does nothing at all, so the reason of the first call stays and the listeners
  // are not run again.
  if (signal->aborted())
    return;
  // An absent or undefined reason becomes an AbortError. Any other value is kept as it is, so
  // abort(null) gives a reason of null.
  v8::Local<v8::Value> reason =
      info.Length() > 0 && !info[0]->IsUndefined()
          ? info[0]
          : bindings::CreateDOMException(isolate, DOMExceptionCode::kAbortError,
                                         "signal is aborted without reason");
  // The reason must be in place before the signal fires. Abort algorithms read it while they run:
  // FetchLoad::Aborted rejects its promise with it.
  signal->reason().Set(isolate, CurrentWorld(isolate), reason);
  signal->SignalAbort();
}

void AbortSignal_reason_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnHeldValue<AbortSignal>(info, &AbortSignal::reason);
}

void AbortSignal_throwIfAborted_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  AbortSignal* impl = bindings::ToImpl<AbortSignal>(info.Holder());
  if (!impl)
    return bindings::ThrowIllegalInvocation(isolate);
  // The stored reason itself is thrown, not a new error around it. It is converted first, because
  // the throwing world may differ from the one that aborted.
  if (impl->aborted())
    isolate->ThrowException(
        bindings::ValueForCurrentWorld(isolate, impl->reason()));
}

}  // namespace custom
}  // namespace blink
