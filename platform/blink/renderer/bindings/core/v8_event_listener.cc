/*
 * Runs script callbacks for engine events. JSEventListener and JSEventHandler share one path:
 * PrepareInvocation finds the callback's context and the wrappers for it, Invoke enters that
 * context, and InvokeAndReport makes the call and reports what it throws. A listener holds a
 * function or an object with handleEvent; a handler holds a function, or attribute text that
 * GetFunction compiles when first needed, and its return value can cancel the event. Because
 * Invoke has already entered a context, InvokeAndReport skips its own microtask checkpoint, and
 * the CheckpointWhenOutermost made first in each Invoke does that work.
 */
#include "blink/renderer/bindings/core/v8_event_listener.h"

#include "blink/renderer/bindings/core/thread_script_host.h"

#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"

namespace blink {

namespace {

// The context a listener of `world` runs in: its callback's own.
v8::Local<v8::Context> ContextOf(v8::Local<v8::Object> callback) {
  v8::Local<v8::Context> context;
  // An empty context tells PrepareInvocation to give up, and the callback is then skipped without
  // an error.
  if (!callback->GetCreationContext().ToLocal(&context))
    return v8::Local<v8::Context>();
  // A context whose frame went away runs nothing.
  if (!ScriptState::From(context))
    return v8::Local<v8::Context>();
  return context;
}

// The context a listener runs in and that world's wrappers of the event
// and the current target; false when nothing can run.
struct Invocation {
  v8::Local<v8::Context> context;
  v8::Local<v8::Value> event;
  v8::Local<v8::Value> target;
};

// The context comes first because both wrappers are made for it: script must see the event and
// target objects of its own world. On false, `out` may be partly filled and must not be used.
bool PrepareInvocation(v8::Local<v8::Object> callback, Event& event,
                       EventTarget& current_target, Invocation* out) {
  out->context = ContextOf(callback);
  if (out->context.IsEmpty())
    return false;
  out->event = WrapperStore::ToV8(out->context, &event);
  out->target = WrapperStore::ToV8(out->context, &current_target);
  return !out->event.IsEmpty() && !out->target.IsEmpty();
}

}  // namespace

JSEventListener::JSEventListener(v8::Isolate* isolate, DOMWrapperWorld* world,
                                 v8::Local<v8::Object> callback)
    : isolate_(isolate), callback_(isolate, world, callback) {}

// Nothing here checks that `callback` can be called. An object without a callable handleEvent is
// accepted, and each Invoke then reports a TypeError for it.
scoped_refptr<JSEventListener> JSEventListener::Create(
    v8::Isolate* isolate, DOMWrapperWorld* world,
    v8::Local<v8::Object> callback) {
  return scoped_refptr<JSEventListener>(
      new JSEventListener(isolate, world, callback));
}

// Opens no handle scope, so the caller needs one. Empty once the held reference is.
v8::Local<v8::Object> JSEventListener::callback(v8::Isolate* isolate) const {
  if (callback_.IsEmpty())
    return v8::Local<v8::Object>();
  return callback_.Get(isolate).As<v8::Object>();
}

// Two listeners are equal when they hold the identical script object in the same world. The kind
// is tested first because the cast is only valid for script listeners. A listener whose callback
// is gone matches nothing, not even itself.
bool JSEventListener::Matches(const EventListener& other) const {
  if (other.kind() != Kind::kScript)
    return false;
  const auto& o = static_cast<const JSEventListener&>(other);
  if (o.world() != world() || callback_.IsEmpty() || o.callback_.IsEmpty())
    return false;
  v8::HandleScope scope(isolate_);
  return callback_.Get(isolate_)->StrictEquals(o.callback_.Get(isolate_));
}

void JSEventListener::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(callback_);
}

// Runs the microtasks a listener queued once the engine's dispatch of it
// is over, unless script was running around the dispatch (then that
// script's own end runs them). Made before the listener's context is
// entered, so that it sees whether one was.
class CheckpointWhenOutermost {
 public:
  // Holds true only if no context was entered at this point; a dispatch made from running script,
  // such as a dispatchEvent() call, gives false.
  explicit CheckpointWhenOutermost(v8::Isolate* isolate)
      : isolate_(isolate), outermost_(!isolate->InContext()) {}
  // A copy would run a second checkpoint from its own destructor.
  CheckpointWhenOutermost(const CheckpointWhenOutermost&) = delete;
  CheckpointWhenOutermost& operator=(const CheckpointWhenOutermost&) = delete;
  ~CheckpointWhenOutermost() {
    if (outermost_ && !isolate_->IsExecutionTerminating())
      isolate_->PerformMicrotaskCheckpoint();
  }

 private:
  v8::Isolate* const isolate_;
  const bool outermost_;
};

void JSEventListener::Invoke(Event& event, EventTarget& current_target) {
  // Declared first so that it is destroyed last, after the context scope and the handle scope
  // below have closed.
  CheckpointWhenOutermost checkpoint(isolate_);
  if (callback_.IsEmpty())
    return;
  v8::HandleScope scope(isolate_);
  v8::Local<v8::Object> callback = callback_.Get(isolate_).As<v8::Object>();
  Invocation invocation;
  if (!PrepareInvocation(callback, event, current_target, &invocation))
    return;
  v8::Local<v8::Context> context = invocation.context;
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Function> function;
  // `this` is the current target for a plain function; the handleEvent branch replaces it with the
  // listener object.
  v8::Local<v8::Value> receiver = invocation.target;
  if (callback->IsFunction()) {
    function = callback.As<v8::Function>();
  } else {
    // A listener object: its handleEvent, looked up at each call.
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Value> handle_event;
    if (!callback
             ->Get(context, bindings::V8AtomicString(isolate_, "handleEvent"))
             .ToLocal(&handle_event) ||
        !handle_event->IsFunction()) {
      // If the getter of handleEvent threw, that exception is kept. Otherwise a TypeError is
      // thrown into the same TryCatch, so that the reporting below has one exception to read in
      // both cases.
      if (!try_catch.HasCaught()) {
        bindings::ThrowTypeError(isolate_,
                                 "The 'handleEvent' property of the event "
                                 "listener is not callable.");
      }
      if (LocalFrame* frame = LocalFrame::FromContext(context))
        frame->ReportException(context, try_catch.Exception(),
                               try_catch.Message());
      else if (ThreadScriptHost* host = ThreadScriptHost::Current())
        host->ReportException(context, try_catch.Exception(),
                              try_catch.Message());
      return;
    }
    function = handle_event.As<v8::Function>();
    receiver = callback;
  }
  v8::Local<v8::Value> args[] = {invocation.event};
  // The result is dropped: unlike a handler, a listener cannot cancel the event by returning
  // false.
  bindings::InvokeAndReport(context, function, receiver, 1, args);
}

// --- handlers ---------------------------------------------------------------------

JSEventHandler::JSEventHandler(v8::Isolate* isolate, DOMWrapperWorld* world)
    : isolate_(isolate), world_(world) {}

// With the function already set, GetFunction returns it at once and never reaches the compile
// step.
scoped_refptr<JSEventHandler> JSEventHandler::CreateFromFunction(
    v8::Isolate* isolate, DOMWrapperWorld* world,
    v8::Local<v8::Function> function) {
  scoped_refptr<JSEventHandler> handler(new JSEventHandler(isolate, world));
  handler->function_.Set(isolate, world, function);
  return handler;
}

// Stores only the text and where it came from. Syntax errors therefore show up when the handler is
// first read or fired, not when it is created. `line` counts from 1.
scoped_refptr<JSEventHandler> JSEventHandler::CreateFromAttribute(
    v8::Isolate* isolate, DOMWrapperWorld* main_world, Element* element,
    std::string code, std::string source_url, int line) {
  scoped_refptr<JSEventHandler> handler(
      new JSEventHandler(isolate, main_world));
  handler->lazy_ = true;
  handler->code_ = std::move(code);
  handler->source_url_ = std::move(source_url);
  handler->line_ = line;
  return handler;
}

void JSEventHandler::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(function_);
}

// Gives the stored function, or compiles the attribute text once and keeps the result. An empty
// handle means there is nothing to run.
v8::Local<v8::Value> JSEventHandler::GetFunction(EventTarget& target) {
  if (!function_.IsEmpty())
    return function_.Get(isolate_);
  if (!lazy_ || failed_)
    return v8::Local<v8::Value>();
  // Compiled in the main world of the element's document, with the
  // document, the form owner and the element on its scope chain.
  Node* node = target.ToNode();
  LocalDOMWindow* window =
      node ? node->GetDocument().domWindow() : target.ToLocalDOMWindow();
  LocalFrame* frame = window ? window->frame() : nullptr;
  ScriptState* state = frame ? frame->GetScriptState(0) : nullptr;
  // Without a frame there is no context to compile in. failed_ stays false here, so a later call
  // may try again.
  if (!state)
    return v8::Local<v8::Value>();
  v8::EscapableHandleScope scope(isolate_);
  v8::Local<v8::Context> context = state->context();
  v8::Context::Scope context_scope(context);
  // Later entries are the inner scopes, so a bare name in the text is looked up on the element
  // first, then its form, then the document, and last among the globals. A window target has no
  // node and adds no scopes.
  std::vector<v8::Local<v8::Object>> extensions;
  if (node) {
    v8::Local<v8::Value> doc = WrapperStore::ToV8(context, &node->GetDocument());
    if (!doc.IsEmpty() && doc->IsObject())
      extensions.push_back(doc.As<v8::Object>());
    // FormOwner() is called through a cast to HTMLElement, which this test makes valid.
    if (node->IsHTMLElement()) {
      if (HTMLFormElement* form =
              static_cast<HTMLElement*>(node)->FormOwner()) {
        v8::Local<v8::Value> f = WrapperStore::ToV8(context, form);
        if (!f.IsEmpty() && f->IsObject())
          extensions.push_back(f.As<v8::Object>());
      }
    }
    v8::Local<v8::Value> self = WrapperStore::ToV8(context, node);
    if (!self.IsEmpty() && self->IsObject())
      extensions.push_back(self.As<v8::Object>());
  }
  v8::Local<v8::String> params[] = {bindings::V8AtomicString(isolate_, "event")};
  v8::ScriptOrigin origin(isolate_, bindings::V8String(isolate_, source_url_),
                          line_ - 1, 0);
  v8::ScriptCompiler::Source source(bindings::V8String(isolate_, code_), origin);
  v8::TryCatch try_catch(isolate_);
  v8::Local<v8::Function> function;
  if (!v8::ScriptCompiler::CompileFunction(
           context, &source, 1, params, extensions.size(),
           extensions.empty() ? nullptr : extensions.data())
           .ToLocal(&function)) {
    // Remembered so that broken text is reported once and not again at each event or read.
    failed_ = true;
    if (try_catch.HasCaught())
      frame->ReportException(context, try_catch.Exception(),
                             try_catch.Message());
    return v8::Local<v8::Value>();
  }
  // From here on the first test of this method answers, so the source text is no longer needed.
  function_.Set(isolate_, world_, function);
  code_.clear();
  return scope.Escape(function.As<v8::Value>());
}

void JSEventHandler::Invoke(Event& event, EventTarget& current_target) {
  // Made before GetFunction, which may enter a context to compile; the cancelling at the end also
  // comes before the microtasks run.
  CheckpointWhenOutermost checkpoint(isolate_);
  v8::HandleScope scope(isolate_);
  // Must come before PrepareInvocation, which takes the context from the function itself.
  v8::Local<v8::Value> fn = GetFunction(current_target);
  if (fn.IsEmpty() || !fn->IsFunction())
    return;
  v8::Local<v8::Function> function = fn.As<v8::Function>();
  Invocation invocation;
  if (!PrepareInvocation(function, event, current_target, &invocation))
    return;
  v8::Local<v8::Context> context = invocation.context;
  v8::Context::Scope context_scope(context);
  v8::Local<v8::Value> event_wrapper = invocation.event;
  v8::Local<v8::Value> target_wrapper = invocation.target;
  v8::MaybeLocal<v8::Value> maybe_result;
  // A worker's global scope takes onerror as a window does.
  bool error_handler = event.type() == "error" &&
                       (current_target.ToLocalDOMWindow() ||
                        current_target.GetWrapperTypeInfo() ==
                            &kDedicatedWorkerGlobalScopeWrapperTypeInfo) &&
                       event.GetWrapperTypeInfo() == &kErrorEventWrapperTypeInfo;
  // All the conditions must hold: a plain Event of type "error", or an error event at an element,
  // takes the other branch and gets the event object.
  if (error_handler) {
    // window.onerror gets (message, source, line, column, error).
    auto& error = static_cast<ErrorEvent&>(event);
    // ValueForCurrentWorld relies on the context entered above, so the error value is given as the
    // handler's world may see it: an object from another world arrives as a clone, or as null.
    v8::Local<v8::Value> args[] = {
        bindings::V8String(isolate_, error.message()),
        bindings::V8String(isolate_, error.filename()),
        v8::Integer::NewFromUnsigned(isolate_, error.lineno()),
        v8::Integer::NewFromUnsigned(isolate_, error.colno()),
        bindings::ValueForCurrentWorld(isolate_, error.error())};
    maybe_result = bindings::InvokeAndReport(context, function, target_wrapper,
                                             5, args);
  } else {
    v8::Local<v8::Value> args[] = {event_wrapper};
    maybe_result = bindings::InvokeAndReport(context, function, target_wrapper,
                                             1, args);
  }
  v8::Local<v8::Value> result;
  // A handler that threw has no result, so it leaves the event uncancelled. The test that follows
  // wants a real boolean: returning 0 or undefined does not count as false.
  if (!maybe_result.ToLocal(&result))
    return;
  // A handler cancels by returning false (true, for onerror).
  if (error_handler ? result->IsTrue() : result->IsFalse())
    event.preventDefault();
}

}  // namespace blink
