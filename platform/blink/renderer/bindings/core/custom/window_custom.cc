// The window's members written by hand.
#include <algorithm>
#include <string_view>

#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/serialized_value.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/history.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/dom/custom_element.h"

namespace blink {

namespace {

// window.Node, window.Event...: made in each context on first use.
void InterfaceObjectGetter(v8::Local<v8::Name> name,
                           const v8::PropertyCallbackInfo<v8::Value>& info) {
  // GetFunction gives one function per template and context, so window.Node stays the same object
  // within a context but differs between frames. V8 turns a lazy data property into a plain one
  // after its first read, so the name is not looked up here again.
  v8::Isolate* isolate = info.GetIsolate();
  // The External holds the WrapperTypeInfo pointer that Window_Install attached to this name; the
  // cast is only valid for properties installed there.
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
  // The context comes from the holder rather than from the isolate, so reading another frame's
  // `window` gives that frame's proxy and not the caller's.
  v8::Local<v8::Context> context;
  if (info.Holder()->GetCreationContext().ToLocal(&context))
    info.GetReturnValue().Set(context->Global());
}

using bindings::ArgContext;
using bindings::ExceptionContext;

using bindings::CurrentWorld;

using bindings::CurrentWindow;

// A timer's handler or an animation frame callback of one world.
class V8ScheduledAction final : public ScheduledAction {
 public:
  // An action holds either a function with its arguments or a string of code. Run tells the two
  // apart by whether function_ is empty, so this constructor leaves code_ and frame_ unset.
  V8ScheduledAction(v8::Isolate* isolate, DOMWrapperWorld* world,
                    v8::Local<v8::Function> function,
                    std::vector<v8::Local<v8::Value>> args)
      : isolate_(isolate), world_(world) {
    function_.Set(isolate, world, function);
    // Each argument gets its own ScriptValueRef for the same world as the function. The locals
    // passed in die with the caller's handle scope, long before a timer fires.
    for (v8::Local<v8::Value> arg : args) {
      args_.push_back(std::make_unique<ScriptValueRef>(isolate, world, arg));
    }
  }
  V8ScheduledAction(v8::Isolate* isolate, DOMWrapperWorld* world,
                    LocalFrame* frame, std::string code)
      : isolate_(isolate), world_(world), code_(std::move(code)) {}

  // Calls the stored function, or runs the stored code when there is none. Nothing is consumed by
  // a run, so a repeating timer can run the same action again.
  void Run(double argument) override {
    // The handles made below are released when this scope ends; V8 needs an open scope before any
    // Local can be created.
    v8::HandleScope scope(isolate_);
    // An action built from a function is never given a frame in this file. If its function
    // reference is ever empty, it ends here without doing anything.
    if (function_.IsEmpty()) {
      // A string handler: script of the world, in its context.
      if (frame_)
        frame_->ExecuteScript(world_->id(), code_, "");
      return;
    }
    v8::Local<v8::Function> function = function_.Get(isolate_).As<v8::Function>();
    v8::Local<v8::Context> context;
    // The function runs in the context it was created in, which may differ from the window the
    // timer was set on. A context that has no ScriptState left is skipped quietly.
    if (!function->GetCreationContext().ToLocal(&context) ||
        !ScriptState::From(context))
      return;
    std::vector<v8::Local<v8::Value>> args;
    // Stored arguments win over the number passed in. With none stored, Run(16.5) calls f(16.5),
    // while Run(0) calls f() with no arguments at all.
    if (args_.empty() && argument != 0) {
      args.push_back(v8::Number::New(isolate_, argument));
    } else {
      // A value the collector took (nothing traced it) is undefined.
      for (const auto& arg : args_) {
        // An empty reference still takes its place in the list, so the arguments after it keep
        // their positions.
        args.push_back(arg->IsEmpty()
                           ? v8::Undefined(isolate_).As<v8::Value>()
                           : arg->Get(isolate_));
      }
    }
    bindings::InvokeAndReport(context, function, context->Global(),
                              static_cast<int>(args.size()), args.data());
  }

  // Must visit each ScriptValueRef the action owns. A reference left out here could lose its value
  // to the collector while the timer is still pending; a new field of that type has to be added
  // too.
  void Trace(ScriptWrappableVisitor& visitor) const override {
    visitor.Trace(function_);
    for (const auto& arg : args_)
      visitor.Trace(*arg);
  }

  // Needed for string handlers only: Run executes code_ through this frame and does nothing while
  // it is null.
  void set_frame(LocalFrame* frame) { frame_ = frame; }

 private:
  v8::Isolate* isolate_;
  DOMWrapperWorld* world_;
  ScriptValueRef function_;
  // Held by pointer, so a ScriptValueRef keeps its address when the vector grows.
  std::vector<std::unique_ptr<ScriptValueRef>> args_;
  std::string code_;
  LocalFrame* frame_ = nullptr;
};

// Shared body of setTimeout and setInterval. It converts the delay first and the handler second,
// so when both conversions would throw, the script sees the error for the delay.
void SetTimerImpl(const v8::FunctionCallbackInfo<v8::Value>& info, bool repeat) {
  static const ExceptionContext timeout_ctx{ExceptionContext::Kind::kOperation,
                                            "Window", "setTimeout"};
  static const ExceptionContext interval_ctx{ExceptionContext::Kind::kOperation,
                                             "Window", "setInterval"};
  // Picks the name that error messages carry, so a failing setInterval call does not complain
  // about setTimeout.
  const ExceptionContext& ctx = repeat ? interval_ctx : timeout_ctx;
  v8::Isolate* isolate = info.GetIsolate();
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  // A missing delay counts as 0. A given one goes through ToInt32, so fractions are dropped: 10.7
  // becomes 10.
  double delay = 0;
  if (info.Length() > 1) {
    int32_t ms = 0;
    // ArgContext counts arguments from 1 while info counts from 0, so info[1] is reported as
    // argument 2.
    ArgContext ac{isolate, &ctx, 2};
    if (!bindings::ToInt32(ac, info[1], &ms))
      return;
    delay = ms;
  }
  // The timer is registered under the calling world, and ClearTimerImpl passes the current world
  // along with the id in the same way.
  DOMWrapperWorld* world = CurrentWorld(isolate);
  std::unique_ptr<V8ScheduledAction> action;
  if (info[0]->IsFunction()) {
    std::vector<v8::Local<v8::Value>> args;
    // Arguments after the handler and the delay are kept for the call: setTimeout(f, 10, "a", "b")
    // later runs f("a", "b"). A string handler ignores them.
    for (int i = 2; i < info.Length(); ++i)
      args.push_back(info[i]);
    action = std::make_unique<V8ScheduledAction>(
        isolate, world, info[0].As<v8::Function>(), std::move(args));
  } else {
    // Anything that is not callable is turned into source text now, not when the timer fires, so a
    // throwing toString surfaces in the setTimeout call itself.
    std::string code;
    ArgContext ac{isolate, &ctx, 1};
    if (!bindings::ToDOMString(ac, info[0], &code))
      return;
    action = std::make_unique<V8ScheduledAction>(isolate, world,
                                                 window->frame(), code);
    // Has to happen before the action is moved into SetTimer, since Run needs the frame to execute
    // the code.
    action->set_frame(window->frame());
  }
  info.GetReturnValue().Set(
      window->SetTimer(world, std::move(action), delay, repeat));
}

// Serves both clearTimeout and clearInterval. Timers of both kinds come from the same SetTimer
// call, so either function can be given an id from either setter.
void ClearTimerImpl(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window)
    return bindings::ThrowIllegalInvocation(isolate);
  // Calling with no argument is not an error here, unlike in SetTimerImpl: the id stays 0 and is
  // passed on as it is.
  int32_t id = 0;
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "clearTimeout"};
  ArgContext ac{isolate, &ctx, 1};
  if (info.Length() > 0 && !bindings::ToInt32(ac, info[0], &id))
    return;
  window->ClearTimer(CurrentWorld(isolate), id);
}

// A microtask that calls a function in its own context, reporting what it
// throws. The function is held strongly until it ran.
struct MicrotaskCall {
  v8::Isolate* isolate;
  // A strong handle, because the pointer queued with V8 is invisible to the collector and would
  // not keep the function alive.
  v8::Global<v8::Function> function;
};

void RunMicrotaskCall(void* data) {
  // Takes back ownership of the struct that queueMicrotask released to V8, so it is freed on each
  // way out, including the early return below.
  std::unique_ptr<MicrotaskCall> call(static_cast<MicrotaskCall*>(data));
  v8::Isolate* isolate = call->isolate;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Function> function = call->function.Get(isolate);
  v8::Local<v8::Context> context;
  // Same rule as in V8ScheduledAction::Run: the function's own context decides where it runs, and
  // a context without a ScriptState drops the call.
  if (!function->GetCreationContext().ToLocal(&context) ||
      !ScriptState::From(context))
    return;
  bindings::InvokeAndReport(context, function, v8::Undefined(isolate), 0,
                            nullptr);
}

// A window of another origin: only these names are reachable.
bool IsCrossOriginAllowed(const std::string& name) {
  // CrossOriginGetter has a branch for the names that need their own value and treats the rest as
  // methods. A name added here without a branch there would read as a function that does nothing.
  static const char* const kNames[] = {
      "window", "self",  "frames", "top",   "parent", "opener", "closed",
      "length", "postMessage", "close", "focus", "blur", "location"};
  for (const char* n : kNames) {
    if (name == n)
      return true;
  }
  return false;
}

// Maps a V8 object to the native window behind it. The access check and the interceptors below
// rely on it, and they handle a null result as no access.
LocalDOMWindow* WindowOfObject(v8::Local<v8::Object> object) {
  return static_cast<LocalDOMWindow*>(
      WrapperStore::ToScriptWrappable(object, &kWindowWrapperTypeInfo));
}

// A window without a frame matches nothing, not even itself, so a detached window is treated as
// belonging to another origin. Otherwise the question goes to the first window's frame, making the
// order of the arguments "who asks, who is asked".
bool SameOriginWindows(LocalDOMWindow* a, LocalDOMWindow* b) {
  if (!a || !b || !a->frame() || !b->frame())
    return false;
  return a->frame()->CanAccess(*b->frame());
}

bool AccessCheck(v8::Local<v8::Context> accessing_context,
                 v8::Local<v8::Object> accessed_object,
                 v8::Local<v8::Value> data) {
  // The context V8 passes is not always a native one: ask the isolate.
  v8::Isolate* isolate = accessed_object->GetIsolate();
  // Access is refused when no script state is current, so code running outside a known context
  // gets the cross-origin view.
  ScriptState* state = ScriptState::Current(isolate);
  return state && SameOriginWindows(state->window(), WindowOfObject(accessed_object));
}

// Raises the SecurityError shared by the interceptors and the failed access callback. The message
// names the origin of the calling window, or "null" if there is none, and reveals nothing about
// the target.
void ThrowCrossOriginError(v8::Isolate* isolate) {
  LocalDOMWindow* window = CurrentWindow(isolate);
  std::string origin = window ? window->origin() : "null";
  bindings::ThrowDOMException(isolate, DOMExceptionCode::kSecurityError,
                              "Blocked a frame with origin \"" + origin +
                                  "\" from accessing a cross-origin frame.");
}

// Declared ahead because CrossOriginGetter hands it out, while its body needs PostMessageImpl,
// which comes later.
void CrossOriginPostMessage(const v8::FunctionCallbackInfo<v8::Value>& info);
void CrossOriginClose(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The target travels in the function's data and not in `this`, so the function still acts on the
  // right window when it is called detached, as in `const c = w.close; c()`.
  auto* target = static_cast<LocalDOMWindow*>(info.Data().As<v8::External>()->Value());
  target->close();
}
// Stands in for focus and blur across origins: reading them succeeds and calling them has no
// effect.
void CrossOriginNothing(const v8::FunctionCallbackInfo<v8::Value>&) {}

// Runs in place of normal lookup when AccessCheck has refused. It computes each permitted value
// directly from the native target, so no property of the other window's global is read.
void CrossOriginGetter(v8::Local<v8::Name> name,
                       const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // Symbols become an empty key, which is not on the list, and so throw like any other unlisted
  // name.
  std::string key = name->IsString() ? bindings::ToStdString(isolate, name) : "";
  LocalDOMWindow* target = WindowOfObject(info.Holder());
  if (!target || !IsCrossOriginAllowed(key))
    return ThrowCrossOriginError(isolate);
  // These three names all mean the window itself, so they share one answer.
  if (key == "window" || key == "self" || key == "frames") {
    info.GetReturnValue().Set(bindings::ToV8(isolate, target));
  } else if (key == "top") {
    info.GetReturnValue().Set(bindings::ToV8(isolate, target->top()));
  } else if (key == "parent") {
    info.GetReturnValue().Set(bindings::ToV8(isolate, target->parent()));
  } else if (key == "opener") {
    // Always null here, whether or not the target has an opener, so the relation is not disclosed.
    info.GetReturnValue().SetNull();
  } else if (key == "closed") {
    info.GetReturnValue().Set(target->closed());
  } else if (key == "length") {
    info.GetReturnValue().Set(target->length());
  } else if (key == "location") {
    ThrowCrossOriginError(isolate);
  } else {
    // Of the listed names, only postMessage, close, focus and blur get this far; the last two
    // share the empty callback.
    v8::FunctionCallback callback = key == "postMessage" ? CrossOriginPostMessage
                                    : key == "close"     ? CrossOriginClose
                                                         : CrossOriginNothing;
    v8::Local<v8::Function> fn;
    if (v8::Function::New(context, callback, v8::External::New(isolate, target))
            .ToLocal(&fn))
      info.GetReturnValue().Set(fn);
  }
}

// Assigning `location` is the single write that another origin may do; any other name throws.
void CrossOriginSetter(v8::Local<v8::Name> name, v8::Local<v8::Value> value,
                       const v8::PropertyCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::string key = name->IsString() ? bindings::ToStdString(isolate, name) : "";
  LocalDOMWindow* target = WindowOfObject(info.Holder());
  if (!target || key != "location")
    return ThrowCrossOriginError(isolate);
  // Navigating another origin's frame is allowed.
  static const ExceptionContext ctx{ExceptionContext::Kind::kSetter, "Window",
                                    "location"};
  std::string url;
  ArgContext ac{isolate, &ctx, 0};
  if (!bindings::ToDOMString(ac, value, &url))
    return;
  // The URL is resolved against the document of the calling window, not the target's: a relative
  // "next" set by a page goes to the neighbour of that page. Without a source document or a target
  // client, the assignment is dropped silently.
  LocalDOMWindow* source = CurrentWindow(isolate);
  if (target->frame() && target->frame()->client() && source && source->document())
    target->frame()->client()->NavigationRequested(
        source->document()->CompleteURL(url), false);
}

void CrossOriginIndexedGetter(uint32_t index,
                              const v8::PropertyCallbackInfo<v8::Value>& info) {
  // Child frames are not reachable by index across origins; w[0] throws whatever the index is.
  ThrowCrossOriginError(info.GetIsolate());
}

void FailedAccessCheck(v8::Local<v8::Object> target, v8::AccessType type,
                       v8::Local<v8::Value> data) {
  // Covers refused accesses that do not end in one of the interceptors, so they fail with the same
  // error.
  ThrowCrossOriginError(target->GetIsolate());
}

// Shared by the same-origin method, whose target is the holder, and the cross-origin function,
// whose target comes from its data. Target origin and message are both converted before the target
// window is touched.
void PostMessageImpl(const v8::FunctionCallbackInfo<v8::Value>& info,
                     LocalDOMWindow* target) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "postMessage"};
  v8::Isolate* isolate = info.GetIsolate();
  if (!target)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  // In the HTML standard "/" limits delivery to a target with the sender's own origin, so leaving
  // the argument out is the strict choice and not the open one, which is "*".
  std::string target_origin = "/";
  if (info.Length() > 1) {
    ArgContext ac{isolate, &ctx, 2};
    // The second argument is either an options object or an origin string. An object without
    // targetOrigin keeps the default "/".
    if (info[1]->IsObject()) {
      v8::Local<v8::Value> v;
      ArgContext oc{isolate, &ctx, 2, "targetOrigin", "WindowPostMessageOptions"};
      if (!bindings::DictionaryGet(oc, info[1], "targetOrigin", &v))
        return;
      if (!v->IsUndefined() && !bindings::ToDOMString(oc, v, &target_origin))
        return;
    } else if (!bindings::ToDOMString(ac, info[1], &target_origin)) {
      return;
    }
  }
  std::vector<uint8_t> bytes;
  // The message crosses as bytes, so the receiver gets a copy and later changes to the sender's
  // object do not reach it.
  if (!bindings::SerializeValue(isolate, info[0], ctx, &bytes))
    return;
  // The native call reports failure through es; ReportException passes it on to the script with
  // the operation's context.
  ExceptionState es;
  target->PostMessageFrom(CurrentWindow(isolate), std::move(bytes),
                          target_origin, es);
  bindings::ReportException(isolate, ctx, es);
}

void CrossOriginPostMessage(const v8::FunctionCallbackInfo<v8::Value>& info) {
  PostMessageImpl(info, static_cast<LocalDOMWindow*>(
                            info.Data().As<v8::External>()->Value()));
}

// Decodes into `out` and returns false on malformed input. `out` may then already hold the bytes
// decoded so far, so callers must discard it on failure. Empty input is valid and yields no bytes.
bool Base64Decode(const std::string& input, std::string* out) {
  std::string s;
  for (char c : input) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r')
      s.push_back(c);
  }
  // Padding is dropped only from input whose length is a multiple of 4, two signs at most. In
  // "TWE" plus a stray "=" too many, or in "TQ=", a "=" stays behind and is rejected as an invalid
  // character below.
  if (s.size() % 4 == 0 && !s.empty() && s.back() == '=') {
    s.pop_back();
    if (!s.empty() && s.back() == '=')
      s.pop_back();
  }
  // One leftover character carries 6 bits, too few for a byte, so no valid encoding has this
  // length.
  if (s.size() % 4 == 1)
    return false;
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : s) {
    int v = value(c);
    if (v < 0)
      return false;
    // Traced for "TWE=": T and W are 19 and 22, making 1238 with 12 bits, and 1238 >> 4 gives 77,
    // "M". E adds 4, leaving 10 bits whose top 8 are 97, "a". The 2 bits left over are ignored.
    // Older bits shift out of the buffer, which is harmless as at most 12 are pending.
    buffer = (buffer << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return true;
}

}  // namespace

namespace custom {

// Sets up the template of the global object: the access check with its cross-origin fallbacks,
// then one lazy property per interface. The interceptors act only after AccessCheck has said no;
// same-origin access uses the normal members.
void Window_Install(v8::Isolate* isolate, v8::Local<v8::FunctionTemplate> templ) {
  v8::Local<v8::ObjectTemplate> global = templ->InstanceTemplate();
  // Windows of other origins answer only a few names.
  global->SetAccessCheckCallbackAndHandler(
      AccessCheck,
      v8::NamedPropertyHandlerConfiguration(CrossOriginGetter, CrossOriginSetter),
      v8::IndexedPropertyHandlerConfiguration(CrossOriginIndexedGetter));
  isolate->SetFailedAccessCheckCallbackFunction(FailedAccessCheck);
  // Only workers have these: scripts tell a worker from a window by them.
  static constexpr std::string_view kWorkerOnly[] = {
      "DedicatedWorkerGlobalScope", "SharedWorkerGlobalScope",
      "WorkerGlobalScope", "WorkerLocation", "WorkerNavigator"};
  for (int i = 0; i < kWrapperTypeInfoCount; ++i) {
    const WrapperTypeInfo* info = kAllWrapperTypeInfos[i];
    if (std::find(std::begin(kWorkerOnly), std::end(kWorkerOnly),
                  info->interface_name) != std::end(kWorkerOnly))
      continue;
    // Lazy, so a new context does not pay for creating a constructor for each interface. DontEnum
    // keeps the names out of for-in loops over the window.
    global->SetLazyDataProperty(
        bindings::V8AtomicString(isolate, info->interface_name),
        InterfaceObjectGetter,
        v8::External::New(isolate, const_cast<WrapperTypeInfo*>(info)),
        v8::DontEnum);
  }
}

void Window_setTimeout_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  SetTimerImpl(info, false);
}

void Window_setInterval_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  SetTimerImpl(info, true);
}

void Window_clearTimeout_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ClearTimerImpl(info);
}

void Window_clearInterval_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ClearTimerImpl(info);
}

void Window_queueMicrotask_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "queueMicrotask"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  // Unlike setTimeout, a string is not accepted here; a value that cannot be called throws at once
  // and nothing is queued.
  if (!info[0]->IsFunction()) {
    ArgContext ac{isolate, &ctx, 1};
    return bindings::ThrowArgumentTypeError(ac, "Function");
  }
  // Ownership passes to the microtask queue; RunMicrotaskCall deletes the struct when it runs.
  auto* call = new MicrotaskCall{isolate, v8::Global<v8::Function>(
                                              isolate, info[0].As<v8::Function>())};
  isolate->EnqueueMicrotask(RunMicrotaskCall, call);
}

void Window_requestAnimationFrame_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "requestAnimationFrame"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  if (!info[0]->IsFunction()) {
    ArgContext ac{isolate, &ctx, 1};
    return bindings::ThrowArgumentTypeError(ac, "Function");
  }
  DOMWrapperWorld* world = CurrentWorld(isolate);
  // The argument list is deliberately empty: that is the case in which V8ScheduledAction::Run
  // passes its number on to the callback.
  info.GetReturnValue().Set(window->RequestAnimationFrame(
      world, std::make_unique<V8ScheduledAction>(
                 isolate, world, info[0].As<v8::Function>(),
                 std::vector<v8::Local<v8::Value>>())));
}

void Window_cancelAnimationFrame_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "cancelAnimationFrame"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window)
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  int32_t id = 0;
  ArgContext ac{isolate, &ctx, 1};
  if (!bindings::ToInt32(ac, info[0], &id))
    return;
  window->CancelAnimationFrame(CurrentWorld(isolate), id);
}

void Window_btoa_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "btoa"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  v8::Local<v8::String> text;
  if (!info[0]->ToString(isolate->GetCurrentContext()).ToLocal(&text))
    return;
  // Must come before WriteOneByte, which would cut wider characters down to their low byte and
  // encode the wrong text without an error.
  if (!text->ContainsOnlyOneByte()) {
    return bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kInvalidCharacterError,
        bindings::ErrorPrefix(ctx) +
            "The string to be encoded contains characters outside of the "
            "Latin1 range.");
  }
  // Sized to the text exactly, one byte per character, which leaves no room for a terminator;
  // hence the flag in the write below.
  std::string bytes(static_cast<size_t>(text->Length()), '\0');
  text->WriteOneByte(isolate, reinterpret_cast<uint8_t*>(bytes.data()), 0,
                     text->Length(), v8::String::NO_NULL_TERMINATION);
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
    // extend its sign over the other two. For "Man", n is 0x4D616E, which splits into 19, 22, 5
    // and 46: "TWFu".
    uint32_t n = (static_cast<uint8_t>(bytes[i]) << 16) |
                 (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                 static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One or two bytes remain. "M" gives "TQ==" and "Ma" gives "TWE="; the missing bytes count as
  // zero bits, and "=" fills the group up to four characters.
  if (i < bytes.size()) {
    uint32_t n = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  info.GetReturnValue().Set(bindings::V8String(isolate, out));
}

void Window_atob_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "atob"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string input;
  ArgContext ac{isolate, &ctx, 1};
  if (!bindings::ToDOMString(ac, info[0], &input))
    return;
  std::string bytes;
  if (!Base64Decode(input, &bytes)) {
    return bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kInvalidCharacterError,
        bindings::ErrorPrefix(ctx) +
            "The string to be decoded is not correctly encoded.");
  }
  // Each decoded byte becomes one character from 0 to 255, the inverse of btoa. The length is
  // passed explicitly because the bytes may contain zeros.
  v8::Local<v8::String> result;
  if (v8::String::NewFromOneByte(isolate,
                                 reinterpret_cast<const uint8_t*>(bytes.data()),
                                 v8::NewStringType::kNormal,
                                 static_cast<int>(bytes.size()))
          .ToLocal(&result))
    info.GetReturnValue().Set(result);
}

void Window_structuredClone_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "structuredClone"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::vector<uint8_t> bytes;
  // The clone is a round trip through the serialized form, so a value that cannot be serialized
  // ends the call here.
  if (!bindings::SerializeValue(isolate, info[0], ctx, &bytes))
    return;
  info.GetReturnValue().Set(bindings::DeserializeValue(isolate, bytes));
}

void Window_postMessage_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  PostMessageImpl(info, bindings::ToImpl<LocalDOMWindow>(info.Holder()));
}

void Window_top_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, window->top());
}

void Window_parent_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window)
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, window->parent());
}

void Window_frameElement_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window)
    return bindings::ThrowIllegalInvocation(isolate);
  // The embedding element only for a caller of the embedder's origin.
  LocalDOMWindow* parent = window->parent();
  // A missing parent also ends in null, because SameOriginWindows is false for a null window. The
  // check compares the parent with the calling window, not with the window being asked.
  if (!window->frameElement() || !SameOriginWindows(parent, CurrentWindow(isolate))) {
    info.GetReturnValue().SetNull();
    return;
  }
  bindings::SetReturn(info, window->frameElement());
}

void History_state_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* history = bindings::ToImpl<History>(info.Holder());
  if (!history)
    return bindings::ThrowIllegalInvocation(isolate);
  // Empty bytes stand for a null state: PushStateImpl stores null that way, and no deserializing
  // is needed.
  if (history->state().empty()) {
    info.GetReturnValue().SetNull();
    return;
  }
  // A reference into the history's own storage, one per world, so the Set below fills the cache.
  // Repeated reads then give a world the same object, while worlds never share one.
  ScriptValueRef& cached = history->StateForWorld(CurrentWorld(isolate));
  if (cached.IsEmpty()) {
    cached.Set(isolate, CurrentWorld(isolate),
               bindings::DeserializeValue(isolate, history->state()));
  }
  info.GetReturnValue().Set(cached.Get(isolate));
}

namespace {

// Shared body of pushState and replaceState. All arguments are converted before the history is
// touched, so a throwing conversion leaves the entry as it was.
void PushStateImpl(const v8::FunctionCallbackInfo<v8::Value>& info,
                   bool replace) {
  static const ExceptionContext push_ctx{ExceptionContext::Kind::kOperation,
                                         "History", "pushState"};
  static const ExceptionContext replace_ctx{ExceptionContext::Kind::kOperation,
                                            "History", "replaceState"};
  const ExceptionContext& ctx = replace ? replace_ctx : push_ctx;
  v8::Isolate* isolate = info.GetIsolate();
  auto* history = bindings::ToImpl<History>(info.Holder());
  if (!history)
    return bindings::ThrowIllegalInvocation(isolate);
  // Two arguments are required although the second is not used; the URL is the third.
  if (info.Length() < 2)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 2, info.Length());
  std::vector<uint8_t> bytes;
  // Only null skips serialization, leaving the bytes empty for History_state_Getter to read as
  // null. Undefined is serialized like other values.
  if (!info[0]->IsNull() &&
      !bindings::SerializeValue(isolate, info[0], ctx, &bytes))
    return;
  // Stays empty when the URL is absent, null or undefined, so those three cases look the same to
  // PushState.
  std::string url;
  if (info.Length() > 2 && !info[2]->IsNullOrUndefined()) {
    ArgContext ac{isolate, &ctx, 3};
    if (!bindings::ToDOMString(ac, info[2], &url))
      return;
  }
  ExceptionState es;
  history->PushState(std::move(bytes), url, replace, es);
  bindings::ReportException(isolate, ctx, es);
}

}  // namespace

void History_pushState_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  PushStateImpl(info, false);
}

void History_replaceState_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  PushStateImpl(info, true);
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
  // The world is taken from the current context, so a script in an isolated world gets null even
  // though it shares the same native window with the page.
  if (!world || !world->IsMainWorld()) {
    info.GetReturnValue().SetNull();
    return;
  }
  bindings::SetReturn(info, window->customElements());
}

}  // namespace custom
}  // namespace blink
