// The window's objects that libraries probe first (performance, crypto,
// screen, idle callbacks; crypto.subtle is in subtle_crypto_custom.cc) and the layout observers, written by hand where
// their arguments are dictionaries of any shape or values of the page.
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/no_destructor.h"
#include "base/task/single_thread_task_runner.h"
#include "base/time/time.h"
#include "blink/bindings/v8_custom.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/serialized_value.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/bindings/core/v8_binding_helpers.h"
#include "blink/renderer/bindings/core/wrapper_store.h"
#include "blink/renderer/core/crypto/crypto.h"
#include "blink/renderer/core/dom/abort_signal.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/idle_request.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/fileapi/blob.h"
#include "blink/renderer/core/frame/clipboard.h"
#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/url/dom_url.h"
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"
#include "blink/renderer/core/frame/permissions.h"
#include "blink/renderer/core/frame/screen.h"
#include "blink/renderer/core/layout_observers/layout_observers.h"
#include "blink/renderer/core/messaging/broadcast_channel.h"
#include "blink/renderer/core/script/run_in_context.h"
#include "blink/renderer/core/timing/performance.h"
#include "crypto/random.h"

namespace blink {

namespace {

using bindings::ArgContext;
using bindings::ExceptionContext;

using bindings::CurrentWorld;

using bindings::CurrentWindow;

// Writes into the isolate's current context, so a context must be entered. A failed or throwing
// store gives false instead of crashing, and the JSON builders here ignore that result.
bool Set(v8::Isolate* isolate, v8::Local<v8::Object> object, const char* key,
         v8::Local<v8::Value> value) {
  return object
      ->Set(isolate->GetCurrentContext(), bindings::V8AtomicString(isolate, key),
            value)
      .FromMaybe(false);
}

// A frozen array of `items` (the web's FrozenArray<T>).
template <typename T>
v8::Local<v8::Value> FrozenArray(v8::Isolate* isolate, const std::vector<T>& items) {
  // Freezing is shallow: the array can't be changed by the page, while its elements stay as ToV8
  // made them. An empty handle from a failed conversion is passed through unfrozen, so callers may
  // hand back an empty value.
  v8::Local<v8::Value> array = bindings::ToV8(isolate, items);
  if (!array.IsEmpty() && array->IsObject()) {
    array.As<v8::Object>()
        ->SetIntegrityLevel(isolate->GetCurrentContext(),
                            v8::IntegrityLevel::kFrozen)
        .FromMaybe(false);
  }
  return array;
}

v8::Local<v8::Value> Num(v8::Isolate* isolate, double v) {
  return v8::Number::New(isolate, v);
}

// --- answers of the browser ----------------------------------------------------

// A promise the browser's answer settles later, in the context that asked;
// nothing happens when that context is gone by then.
class PendingPromise {
 public:
  // Records the current context at construction, so it must be built during the page's own call
  // and not in the browser's answer. The two handles sit behind shared_ptr because a v8::Global
  // can only be moved, while the std::function callbacks that carry this object need everything
  // they capture to be copyable.
  PendingPromise(v8::Isolate* isolate, v8::Local<v8::Promise::Resolver> resolver)
      : isolate_(isolate),
        resolver_(std::make_shared<v8::Global<v8::Promise::Resolver>>(isolate, resolver)),
        context_(std::make_shared<v8::Global<v8::Context>>(
            isolate, isolate->GetCurrentContext())) {}

  // `value` (or, for a reject, the reason) is made inside the context.
  void Settle(bool resolve,
              const std::function<v8::Local<v8::Value>()>& value) const {
    // The browser's answer arrives from a plain task where no handle scope is open, so one is
    // opened before any Local is made.
    v8::HandleScope scope(isolate_);
    v8::Local<v8::Context> context = context_->Get(isolate_);
    // A context without a ScriptState is one that has been torn down. Leaving here means `value`
    // is never called and the promise stays pending.
    if (!ScriptState::From(context)) return;
    RunInContext(context, [&] {
      v8::Local<v8::Promise::Resolver> resolver = resolver_->Get(isolate_);
      // `value` is called synchronously, before Settle returns, so callers may let it capture
      // their locals by reference. It must not be evaluated earlier, since the objects it makes
      // belong to the context entered just above.
      v8::Local<v8::Value> v = value();
      // An empty handle stands for "no value". WriteEntries uses this to resolve with undefined.
      if (v.IsEmpty()) v = v8::Undefined(isolate_);
      // Check() ends the process if V8 reports a failure, so this must run only where settling can
      // succeed, hence the test of the context above.
      if (resolve)
        resolver->Resolve(context, v).Check();
      else
        resolver->Reject(context, v).Check();
    });
  }

 private:
  v8::Isolate* isolate_;
  std::shared_ptr<v8::Global<v8::Promise::Resolver>> resolver_;
  std::shared_ptr<v8::Global<v8::Context>> context_;
};

// --- performance -------------------------------------------------------------------

// A mark or measure's detail: a structured clone of what the page gave
// (null when none), kept in the world of the page's call.
bool StoreDetail(v8::Isolate* isolate, const ExceptionContext& ctx,
                 v8::Local<v8::Value> detail, PerformanceEntry& entry) {
  // Missing, undefined and null all become a stored null, so a mark made without options and one
  // made with {detail: null} read the same.
  if (detail.IsEmpty() || detail->IsUndefined() || detail->IsNull()) {
    entry.detail().Set(isolate, CurrentWorld(isolate), v8::Null(isolate));
    return true;
  }
  std::vector<uint8_t> bytes;
  // On failure SerializeValue has been given `ctx` to word the exception, and false tells the
  // caller to return at once without adding the entry.
  if (!bindings::SerializeValue(isolate, detail, ctx, &bytes)) return false;
  // Reading the bytes straight back gives a copy taken at the time of the call. If the page
  // changes its object afterwards, entry.detail still shows the old content.
  entry.detail().Set(isolate, CurrentWorld(isolate),
                     bindings::DeserializeValue(isolate, bytes));
  return true;
}

// Reads `name` of a dictionary argument; false when a getter threw.
bool Member(const ArgContext& ac, v8::Local<v8::Value> dict, const char* name,
            v8::Local<v8::Value>* out) {
  // `*out` is undefined when the member is absent, which is why callers test IsUndefined() and not
  // IsEmpty() after a true result.
  return bindings::DictionaryGet(ac, dict, name, out);
}

// A time of measure(): a number, or the name of a mark or of a milestone
// of the navigation. False when it threw.
bool ResolveTime(v8::Isolate* isolate, const ExceptionContext& ctx,
                 Performance& performance, v8::Local<v8::Value> value,
                 double* out) {
  // The 2 is the argument position used in conversion errors.
  ArgContext ac{isolate, &ctx, 2};
  // The test is on the type, without conversion: 100 is a time stamp, while the string "100" is
  // looked up as the name of a mark.
  if (value->IsNumber()) {
    double d = value.As<v8::Number>()->Value();
    if (!std::isfinite(d) || d < 0) {
      bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                            "'" + std::to_string(d) +
                                            "' is a negative time stamp.");
      return false;
    }
    *out = d;
    return true;
  }
  std::string name;
  // Anything that is not a number is turned into a string, which can run page code and throw. So
  // null becomes the name "null".
  if (!bindings::ToDOMString(ac, value, &name)) return false;
  // Marks are tried before milestones. The two sets of names don't collide through
  // performance.mark(), since MakeMark refuses milestone names when it has a Performance.
  if (std::optional<double> t = performance.MarkTime(name)) {
    *out = *t;
    return true;
  }
  if (std::optional<double> t = performance.NavigationMilestone(name)) {
    // Zero means the milestone has no time to give, so measuring from it is an error and not a
    // measure that starts at 0. navigationStart is exempt because 0 is a proper value for it.
    if (*t == 0 && name != "navigationStart") {
      bindings::ThrowDOMException(
          isolate, DOMExceptionCode::kInvalidAccessError,
          bindings::ErrorPrefix(ctx) + "'" + name +
              "' is empty: either the event hasn't happened yet, or it "
              "would provide cross-origin timing information.");
      return false;
    }
    *out = *t;
    return true;
  }
  bindings::ThrowDOMException(
      isolate, DOMExceptionCode::kSyntaxError,
      bindings::ErrorPrefix(ctx) + "The mark '" + name + "' does not exist.");
  return false;
}

// Gives null when the receiver is no Performance. The callers turn that into an illegal invocation
// error.
Performance* PerformanceOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
  return bindings::ToImpl<Performance>(info.Holder());
}

// A mark from mark() or the PerformanceMark constructor; null when it
// threw.
scoped_refptr<PerformanceMark> MakeMark(
    const v8::FunctionCallbackInfo<v8::Value>& info,
    const ExceptionContext& ctx, Performance* performance) {
  // Shared by performance.mark() and the PerformanceMark constructor. It only builds the entry:
  // mark() adds it to the timeline afterwards, while a constructed mark is tied to its wrapper and
  // never added. A null result means an exception is already pending, so the caller must just
  // return.
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1) {
    bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
    return nullptr;
  }
  std::string name;
  if (!bindings::ToDOMString({isolate, &ctx, 1}, info[0], &name)) return nullptr;
  // The optional is tested for being filled, not for its number, so a milestone that is still 0
  // blocks its name too. The constructor passes a null Performance only when there is no current
  // window, and the check is then skipped.
  if (performance && performance->NavigationMilestone(name)) {
    bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kSyntaxError,
        bindings::ErrorPrefix(ctx) + "'" + name +
            "' is part of the PerformanceTiming interface, and cannot be "
            "used as a mark name.");
    return nullptr;
  }
  ArgContext ac{isolate, &ctx, 2};
  v8::Local<v8::Value> options =
      info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>();
  v8::Local<v8::Value> start, detail;
  // Both members are read before either is used, so a getter that throws leaves nothing half done.
  if (!Member(ac, options, "startTime", &start) ||
      !Member(ac, options, "detail", &detail))
    return nullptr;
  // The default start is now. Without a Performance the current window's clock is tried, and with
  // no window either the start stays 0.
  double start_time = performance ? performance->now() : 0;
  if (!performance) {
    if (LocalDOMWindow* window = CurrentWindow(isolate))
      start_time = Performance::From(*window)->now();
  }
  // A startTime given by the page replaces the default. For example {startTime: 12.5} gives a mark
  // at 12.5, {startTime: 0} is accepted, and {startTime: -1} throws a TypeError.
  if (!start->IsUndefined()) {
    if (!bindings::ToDouble(ac, start, &start_time)) return nullptr;
    if (start_time < 0) {
      bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                            "'" + name +
                                            "' cannot have a negative start time.");
      return nullptr;
    }
  }
  scoped_refptr<PerformanceMark> mark = PerformanceMark::Create(name, start_time);
  // The detail is cloned last, so a value that can't be cloned discards the mark before the caller
  // could add it.
  if (!StoreDetail(isolate, ctx, detail, *mark)) return nullptr;
  return mark;
}

// The getter body for both marks and measures. An entry whose detail was never set reads as null.
void ReturnDetail(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* entry = bindings::ToImpl<PerformanceEntry>(info.Holder());
  if (!entry) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  if (entry->detail().IsEmpty()) {
    info.GetReturnValue().SetNull();
    return;
  }
  // The detail was stored for the world that made the entry. Asking for the current world's value
  // keeps a script of another world from being handed the first world's object directly.
  info.GetReturnValue().Set(
      bindings::ValueForCurrentWorld(info.GetIsolate(), entry->detail()));
}

// Builds a plain object in three layers: the fields common to entries, then those of a resource,
// then those of a navigation. The casts below trust entryType() to tell the class, so a new entry
// class must not reuse one of these strings.
v8::Local<v8::Object> EntryJSON(v8::Isolate* isolate, PerformanceEntry& e) {
  v8::Local<v8::Object> json = v8::Object::New(isolate);
  Set(isolate, json, "name", bindings::V8String(isolate, e.name()));
  Set(isolate, json, "entryType", bindings::V8String(isolate, e.entryType()));
  Set(isolate, json, "startTime", Num(isolate, e.startTime()));
  Set(isolate, json, "duration", Num(isolate, e.duration()));
  if (e.entryType() == "mark" || e.entryType() == "measure") {
    Set(isolate, json, "detail",
        e.detail().IsEmpty()
            ? v8::Null(isolate).As<v8::Value>()
            : bindings::ValueForCurrentWorld(isolate, e.detail()));
  }
  // A navigation entry passes through this block as well as the next one, so its JSON carries the
  // resource fields followed by its own.
  if (e.entryType() == "resource" || e.entryType() == "navigation") {
    auto& r = static_cast<PerformanceResourceTiming&>(e);
    Set(isolate, json, "initiatorType",
        bindings::V8String(isolate, r.initiatorType()));
    Set(isolate, json, "nextHopProtocol",
        bindings::V8String(isolate, r.nextHopProtocol()));
    // V8 numbers are doubles, so the sizes are cast to fit the table. A double holds integers
    // exactly up to 2 to the power 53.
    const std::pair<const char*, double> times[] = {
        {"workerStart", r.workerStart()},
        {"redirectStart", r.redirectStart()},
        {"redirectEnd", r.redirectEnd()},
        {"fetchStart", r.fetchStart()},
        {"domainLookupStart", r.domainLookupStart()},
        {"domainLookupEnd", r.domainLookupEnd()},
        {"connectStart", r.connectStart()},
        {"connectEnd", r.connectEnd()},
        {"secureConnectionStart", r.secureConnectionStart()},
        {"requestStart", r.requestStart()},
        {"responseStart", r.responseStart()},
        {"responseEnd", r.responseEnd()},
        {"transferSize", static_cast<double>(r.transferSize())},
        {"encodedBodySize", static_cast<double>(r.encodedBodySize())},
        {"decodedBodySize", static_cast<double>(r.decodedBodySize())},
        {"responseStatus", r.responseStatus()},
    };
    for (const auto& [key, value] : times) Set(isolate, json, key, Num(isolate, value));
  }
  if (e.entryType() == "navigation") {
    auto& n = static_cast<PerformanceNavigationTiming&>(e);
    const std::pair<const char*, double> times[] = {
        {"unloadEventStart", n.unloadEventStart()},
        {"unloadEventEnd", n.unloadEventEnd()},
        {"domInteractive", n.domInteractive()},
        {"domContentLoadedEventStart", n.domContentLoadedEventStart()},
        {"domContentLoadedEventEnd", n.domContentLoadedEventEnd()},
        {"domComplete", n.domComplete()},
        {"loadEventStart", n.loadEventStart()},
        {"loadEventEnd", n.loadEventEnd()},
        {"redirectCount", n.redirectCount()},
    };
    for (const auto& [key, value] : times) Set(isolate, json, key, Num(isolate, value));
    Set(isolate, json, "type", bindings::V8String(isolate, n.type()));
  }
  return json;
}

// --- idle callbacks ----------------------------------------------------------------

// The idle callbacks of every window, by id. The functions are held
// strongly: a pending callback lives until it runs or is cancelled.
struct IdleCallback {
  // A raw pointer that does not keep the window alive. The cleanup set in requestIdleCallback
  // removes a window's entries so that none is left pointing to it.
  LocalDOMWindow* window;
  // Used only for comparison: cancelIdleCallback acts when the caller is in the same world.
  DOMWrapperWorld* world;
  v8::Global<v8::Function> function;
  // An absolute time on the MonotonicMs() clock, not a duration.
  double timeout_at_ms;  // 0: none
};

// One map serves all windows, so code that walks it or looks up an id must also compare the
// window. The ids come from a single counter and therefore don't clash between windows.
std::map<int, std::unique_ptr<IdleCallback>>& IdleCallbacks() {
  static std::map<int, std::unique_ptr<IdleCallback>> callbacks;
  return callbacks;
}

// The address of this variable is the key of the window's attachment; its value is never read.
const char kIdleCallbacksKey = 0;
// Counting starts at 1, so the first id handed out is not 0 and reads as true in a page's test of
// a saved id.
int g_next_idle_id = 1;
// How long an idle period may last, as browsers bound it.
constexpr double kIdlePeriodMs = 50;

// The posted task carries only the id. Cancelling does not withdraw that task but removes the map
// entry, and the failed lookup here is what then makes the callback not run.
void RunIdleCallback(v8::Isolate* isolate, int id) {
  auto& callbacks = IdleCallbacks();
  auto it = callbacks.find(id);
  if (it == callbacks.end()) return;
  // The entry is taken out before the page's function is called. The function may request or
  // cancel idle callbacks and so change the map, and cancelling its own id then finds nothing.
  std::unique_ptr<IdleCallback> callback = std::move(it->second);
  callbacks.erase(it);
  LocalDOMWindow* window = callback->window;
  // A window without a frame runs no callbacks. The entry has already been removed, so the
  // function is released and not retried.
  if (!window->frame()) return;
  v8::HandleScope scope(isolate);
  v8::Local<v8::Function> function = callback->function.Get(isolate);
  v8::Local<v8::Context> context;
  // The function runs in the context it was created in. If that context is gone, or its
  // ScriptState is, the callback is dropped silently.
  if (!function->GetCreationContext().ToLocal(&context) ||
      !ScriptState::From(context))
    return;
  v8::Context::Scope context_scope(context);
  const double now = MonotonicMs();
  // True only when a timeout was given and has passed. With a timeout of 2 the task is delayed 2
  // ms and this is true when it runs; with a timeout of 1000 the task normally runs after about 4
  // ms and this is false.
  const bool timed_out =
      callback->timeout_at_ms > 0 && now >= callback->timeout_at_ms;
  // The deadline is an absolute time: a callback started at 5000 gets 5050 and sees up to 50 ms
  // remaining.
  scoped_refptr<IdleDeadline> deadline =
      IdleDeadline::Create(now + kIdlePeriodMs, timed_out);
  v8::Local<v8::Value> args[] = {WrapperStore::ToV8(context, deadline.get())};
  // An exception from the function is reported through InvokeAndReport, since there is no calling
  // script to receive it here.
  bindings::InvokeAndReport(context, function, context->Global(), 1, args);
}

// --- abort signals -----------------------------------------------------------------

scoped_refptr<AbortSignal> AbortedWith(v8::Isolate* isolate,
                                       DOMWrapperWorld* world,
                                       v8::Local<v8::Value> reason) {
  // The reason goes in before SignalAbort(), because code that runs on the abort reads it, as the
  // algorithms added in AbortSignal.any() do. Swapping the two would show them a signal without
  // its reason.
  scoped_refptr<AbortSignal> signal = AbortSignal::Create();
  signal->reason().Set(isolate, world, reason);
  signal->SignalAbort();
  return signal;
}

// --- observers ---------------------------------------------------------------------

v8::Local<v8::Value> SizeList(v8::Isolate* isolate, double inline_size,
                              double block_size) {
  // A frozen array of one size (one fragment: boxes do not break here).
  std::vector<scoped_refptr<ResizeObserverSize>> sizes{
      ResizeObserverSize::Create(inline_size, block_size)};
  return FrozenArray(isolate, sizes);
}

void ReturnSizes(const v8::FunctionCallbackInfo<v8::Value>& info,
                 int which) {
  // Serves the three box size getters of an entry. `which` is 0 for the content box, 1 for the
  // border box, and any other value takes the device pixel sizes.
  auto* entry = bindings::ToImpl<ResizeObserverEntry>(info.Holder());
  if (!entry) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  const ObservedSizes& s = entry->sizes();
  double w = which == 0 ? s.content_width
                        : which == 1 ? s.border_width : s.device_width;
  double h = which == 0 ? s.content_height
                        : which == 1 ? s.border_height : s.device_height;
  // Horizontal writing: the inline size is the width.
  info.GetReturnValue().Set(SizeList(info.GetIsolate(), w, h));
}

// Thresholds: a number or a sequence of numbers, each within [0, 1];
// sorted. False when it threw.
bool ReadThresholds(const ArgContext& ac, v8::Local<v8::Value> value,
                    std::vector<double>* out) {
  v8::Isolate* isolate = ac.isolate;
  // Converts one threshold and appends it. Both ends are allowed, so 0 and 1 pass while 1.01
  // throws a RangeError.
  auto one = [&](v8::Local<v8::Value> v) {
    double d = 0;
    if (!bindings::ToDouble(ac, v, &d)) return false;
    if (d < 0 || d > 1) {
      bindings::ThrowRangeError(
          isolate, bindings::ErrorPrefix(*ac.context) +
                       "Threshold values must be numbers between 0 and 1");
      return false;
    }
    out->push_back(d);
    return true;
  };
  // With no threshold given the list stays empty, and the observer is created with that empty
  // list.
  if (value->IsUndefined()) return true;
  // A Number object such as new Number(0.5) is an object but counts as a single number. Other
  // objects have to be sequences, and primitives such as the string "0.5" go through number
  // conversion.
  if (value->IsObject() && !value->IsNumberObject()) {
    std::vector<v8::Local<v8::Value>> items;
    if (!bindings::ForEachInSequence(ac, value, [&](v8::Local<v8::Value> v) {
          items.push_back(v);
          return true;
        }))
      return false;
    // Conversion starts only after the iteration has finished, so the page's iterator is never
    // interrupted by a bad threshold. An iteration that throws leaves `out` untouched.
    for (v8::Local<v8::Value> v : items) {
      if (!one(v)) return false;
    }
  } else if (!one(value)) {
    return false;
  }
  // [1, 0, 0.5] becomes 0, 0.5, 1. Duplicates are kept.
  std::sort(out->begin(), out->end());
  return true;
}

// --- clipboard -------------------------------------------------------------------

v8::Local<v8::Value> NotAllowed(v8::Isolate* isolate) {
  return bindings::CreateDOMException(
      isolate, DOMExceptionCode::kNotAllowedError,
      "The page may not use the clipboard now (it needs the focus and the "
      "session's permission).");
}

// A clipboard method: its promise, settled by `start`'s calls to the
// browser.
void ClipboardCall(
    const v8::FunctionCallbackInfo<v8::Value>& info,
    const std::function<void(v8::Isolate*, FrameClient&, PendingPromise)>& start) {
  // The common frame of the clipboard methods. A wrong receiver throws; from there on trouble is
  // reported through the promise. `start` is called synchronously and at most once, and it has to
  // see to it that the PendingPromise is settled.
  v8::Isolate* isolate = info.GetIsolate();
  if (!bindings::ToImpl<Clipboard>(info.Holder()))
    return bindings::ThrowIllegalInvocation(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return;
  // The promise is handed to the page before any outcome is known, so both the rejection below and
  // an answer that comes at once settle a promise the page already has.
  info.GetReturnValue().Set(resolver->GetPromise());
  LocalDOMWindow* window = CurrentWindow(isolate);
  LocalFrame* frame = window ? window->frame() : nullptr;
  if (!frame || !frame->client()) {
    resolver->Reject(context, bindings::CreateDOMException(
                                  isolate, DOMExceptionCode::kInvalidStateError,
                                  "The document is not active."))
        .Check();
    return;
  }
  // The PendingPromise is made here, while the page's context is still the current one, as its
  // constructor requires.
  start(isolate, *frame->client(), PendingPromise(isolate, resolver));
}

// Writes the entries one after another (the last write is what stays for a
// type the clipboard holds once).
void WriteEntries(v8::Isolate* isolate, FrameClient& client,
                  PendingPromise pending, ClipboardItem::Entries entries) {
  // Also the normal end of the chain: after the last entry has been written the list is empty and
  // the promise resolves with undefined. A call that starts with no entries resolves straight away
  // without asking the browser.
  if (entries.empty())
    return pending.Settle(true, [] { return v8::Local<v8::Value>(); });
  // A copy, because erasing the first element would leave a reference to it pointing at something
  // else.
  auto first = entries.front();
  entries.erase(entries.begin());
  // The next write starts only from this one's answer, which keeps the order. With text/plain and
  // text/html, the first answer calls WriteEntries with one entry left, and the second with none,
  // which resolves.
  client.ClipboardWrite(first.first, first.second,
                        [isolate, &client, pending, entries](bool allowed) {
                          // A refusal ends the chain and rejects. Entries written before it are
                          // not taken back here.
                          if (!allowed)
                            return pending.Settle(false, [&] { return NotAllowed(isolate); });
                          WriteEntries(isolate, client, pending, entries);
                        });
}

}  // namespace

namespace custom {

// --- window --------------------------------------------------------------------

void Window_performance_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, Performance::From(*window));
}

void Window_crypto_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, Crypto::From(*window));
}

void Window_screen_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, Screen::From(*window));
}

void Window_visualViewport_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  bindings::SetReturn(info, VisualViewport::From(*window));
}

void Window_requestIdleCallback_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  // Names the operation for the error messages. It is static, so the ArgContext objects can point
  // to it without rebuilding it on each call.
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "requestIdleCallback"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  // The arguments are checked in order, so a first argument that is no function throws before any
  // getter of the options object can run.
  if (!info[0]->IsFunction())
    return bindings::ThrowArgumentTypeError({isolate, &ctx, 1}, "Function");
  ArgContext ac{isolate, &ctx, 2};
  v8::Local<v8::Value> timeout_value;
  if (!bindings::DictionaryGet(
          ac, info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>(),
          "timeout", &timeout_value))
    return;
  // 0 doubles as "no timeout", so {timeout: 0} and a missing option behave the same.
  uint32_t timeout = 0;
  if (!timeout_value->IsUndefined() &&
      !bindings::ToUInt32(ac, timeout_value, &timeout))
    return;
  if (!window->GetAttachment(&kIdleCallbacksKey)) {
    // Callbacks of a window that goes never run.
    window->SetAttachment(&kIdleCallbacksKey, nullptr, [window] {
      // Map entries hold the window as a raw pointer and its functions strongly, so everything
      // belonging to this window has to go when it does. Entries of other windows stay.
      std::erase_if(IdleCallbacks(),
                    [window](const auto& c) { return c.second->window == window; });
    });
  }
  const int id = g_next_idle_id++;
  auto callback = std::make_unique<IdleCallback>();
  callback->window = window;
  callback->world = CurrentWorld(isolate);
  // A strong handle: the page need not keep the function itself while the callback is pending.
  callback->function.Reset(isolate, info[0].As<v8::Function>());
  // The timeout is turned into a point in time now, so the time spent waiting in the task queue
  // counts towards it.
  callback->timeout_at_ms = timeout > 0 ? MonotonicMs() + timeout : 0;
  IdleCallbacks()[id] = std::move(callback);
  // Idle time comes once the tasks already queued (a frame among them)
  // have run; a timeout that runs out first runs the callback then.
  auto runner = base::SingleThreadTaskRunner::GetCurrentDefault();
  // The delay is 4 ms, or the timeout when that is shorter: no timeout gives 4, a timeout of 2
  // gives 2, and one of 500 gives 4. The task is bound to the id and not to the entry, which lets
  // a cancelled or dropped callback be noticed when the task runs.
  runner->PostDelayedTask(FROM_HERE, base::BindOnce(&RunIdleCallback, isolate, id),
                          base::Milliseconds(timeout > 0 && timeout < 4 ? timeout : 4));
  info.GetReturnValue().Set(static_cast<uint32_t>(id));
}

void Window_cancelIdleCallback_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "cancelIdleCallback"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  uint32_t id = 0;
  if (!bindings::ToUInt32({isolate, &ctx, 1}, info[0], &id)) return;
  // An id that is unknown, already run or already cancelled is not an error: the lookup fails and
  // nothing happens. Since ids are numbered across all windows, a number from elsewhere can match
  // an entry, so the owner is compared before erasing.
  auto it = IdleCallbacks().find(static_cast<int>(id));
  // Only the window and world that asked may cancel.
  if (it != IdleCallbacks().end() && it->second->window == window &&
      it->second->world == CurrentWorld(isolate))
    IdleCallbacks().erase(it);
}

void Window_reportError_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Window", "reportError"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* window = bindings::ToImpl<LocalDOMWindow>(info.Holder());
  if (!window) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  LocalFrame* frame = window->frame();
  // With no frame there is nowhere to report to, and the call returns undefined without an error.
  if (!frame) return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  // The value goes through the same reporting as an uncaught exception would, but nothing is
  // thrown, so the caller's script carries on. Any value will do, not only an Error, because the
  // message is made here from the value itself.
  frame->ReportException(context, info[0],
                         v8::Exception::CreateMessage(isolate, info[0]));
}

// --- events --------------------------------------------------------------------

void Event_timeStamp_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* event = bindings::ToImpl<Event>(info.Holder());
  if (!event) return bindings::ThrowIllegalInvocation(isolate);
  // From the time origin of the window reading it, as performance.now().
  LocalDOMWindow* window = CurrentWindow(isolate);
  // Without a window the origin is 0 and the event's raw time is returned.
  double origin = window ? window->time_origin_ms() : 0;
  // With an origin of 1200, an event stamped 1500 reads as 300. One stamped 1000 came before the
  // origin and reads as 0, not -200.
  info.GetReturnValue().Set(std::max(0.0, event->timeStamp() - origin));
}

// --- abort signals ---------------------------------------------------------------

void AbortSignal_timeout_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "AbortSignal", "timeout"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  // [EnforceRange] unsigned long long.
  double ms = info[0]->NumberValue(isolate->GetCurrentContext()).FromMaybe(-1);
  // The upper limit is 2 to the power 53 minus 1, the largest integer up to which doubles count
  // without gaps. NaN and the infinities fail the first test.
  if (!std::isfinite(ms) || ms < 0 || ms > 9007199254740991.0)
    return bindings::ThrowTypeError(
        isolate, bindings::ErrorPrefix(ctx) +
                     "Value is outside the 'unsigned long long' value range.");
  scoped_refptr<AbortSignal> signal = AbortSignal::Create();
  DOMWrapperWorld* world = CurrentWorld(isolate);
  // The task holds a reference to the signal, so the C++ object lives until the delay is over even
  // if nothing else keeps it.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostDelayedTask(
      FROM_HERE,
      base::BindOnce(
          [](v8::Isolate* isolate, DOMWrapperWorld* world,
             scoped_refptr<AbortSignal> signal) {
            // An aborted signal keeps the reason it has.
            if (signal->aborted()) return;
            v8::HandleScope scope(isolate);
            // The reason is made in a context of the world that asked.
            v8::Local<v8::Object> wrapper =
                WrapperStore::Find(isolate, signal.get(), world);
            v8::Local<v8::Context> context;
            if (wrapper.IsEmpty() ||
                !wrapper->GetCreationContext().ToLocal(&context))
              return;
            v8::Context::Scope context_scope(context);
            // The reason is set before the abort is signalled, as in AbortedWith, so that
            // listeners find it in place.
            signal->reason().Set(
                isolate, world,
                bindings::CreateDOMException(isolate,
                                             DOMExceptionCode::kTimeoutError,
                                             "signal timed out"));
            signal->SignalAbort();
          },
          isolate, world, signal),
      base::Milliseconds(static_cast<int64_t>(std::min(ms, 1e12))));
  bindings::SetReturn(info, signal);
}

void AbortSignal_abort_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  // Only undefined selects the default AbortError, whether passed explicitly or by leaving the
  // argument out. null, 0 or an empty string are kept as the reason the page gave.
  v8::Local<v8::Value> reason =
      info.Length() > 0 && !info[0]->IsUndefined()
          ? info[0]
          : bindings::CreateDOMException(isolate, DOMExceptionCode::kAbortError,
                                         "signal is aborted without reason");
  bindings::SetReturn(info, AbortedWith(isolate, CurrentWorld(isolate), reason));
}

void AbortSignal_any_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "AbortSignal", "any"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  ArgContext ac{isolate, &ctx, 1};
  std::vector<scoped_refptr<AbortSignal>> sources;
  // The whole sequence is converted first, so one element that is no AbortSignal throws a
  // TypeError even when an earlier element has already aborted.
  if (!bindings::ForEachInSequence(ac, info[0], [&](v8::Local<v8::Value> v) {
        auto* signal = static_cast<AbortSignal*>(
            WrapperStore::ToScriptWrappable(v, &kAbortSignalWrapperTypeInfo));
        if (!signal) {
          bindings::ThrowTypeError(
              isolate, bindings::ErrorPrefix(ctx) +
                           "Failed to convert value to 'AbortSignal'.");
          return false;
        }
        sources.emplace_back(signal);
        return true;
      }))
    return;
  DOMWrapperWorld* world = CurrentWorld(isolate);
  // A source that has aborted will not run newly added algorithms for that abort, so this case is
  // answered with a signal aborted from the start. The first aborted source in the page's order
  // supplies the reason.
  for (const auto& source : sources) {
    if (source->aborted()) {
      return bindings::SetReturn(
          info, AbortedWith(isolate, world,
                            bindings::ValueForCurrentWorld(isolate, source->reason())));
    }
  }
  // An empty sequence ends up here too and gives a signal to which no source is tied.
  scoped_refptr<AbortSignal> result = AbortSignal::Create();
  AbortSignal* raw = result.get();
  for (const auto& source : sources) {
    // A plain pointer is enough because the algorithm is kept by the source itself. A counted
    // reference would make the source hold itself alive.
    AbortSignal* from = source.get();
    // The combined signal lives as long as a source may still abort it.
    source->AddAlgorithm([isolate, raw, from, keep = result] {
      // Several sources may abort one after another. The first one decides the reason and the
      // later ones are ignored.
      if (raw->aborted()) return;
      v8::HandleScope scope(isolate);
      // The reason moves over together with the world it belongs to, since this can run when no
      // script of that world is active.
      if (!from->reason().IsEmpty())
        raw->reason().Set(isolate, from->reason().world(),
                          from->reason().Get(isolate));
      raw->SignalAbort();
    });
  }
  bindings::SetReturn(info, result);
}

// --- performance -----------------------------------------------------------------

void Performance_mark_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Performance", "mark"};
  Performance* performance = PerformanceOf(info);
  if (!performance) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  scoped_refptr<PerformanceMark> mark = MakeMark(info, ctx, performance);
  if (!mark) return;
  // This is the step that the PerformanceMark constructor lacks: only marks made by mark() enter
  // the timeline and can then be found by name.
  performance->AddEntry(mark);
  bindings::SetReturn(info, mark);
}

void Performance_measure_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Performance", "measure"};
  v8::Isolate* isolate = info.GetIsolate();
  Performance* performance = PerformanceOf(info);
  if (!performance) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string name;
  if (!bindings::ToDOMString({isolate, &ctx, 1}, info[0], &name)) return;
  v8::Local<v8::Value> second =
      info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>();
  v8::Local<v8::Value> end_mark =
      info.Length() > 2 ? info[2] : v8::Undefined(isolate).As<v8::Value>();
  v8::Local<v8::Value> start = v8::Undefined(isolate), end = v8::Undefined(isolate),
                       duration = v8::Undefined(isolate),
                       detail = v8::Undefined(isolate);
  ArgContext ac{isolate, &ctx, 2};
  // An object as second argument means options, anything else the older form measure(name,
  // startMark, endMark). null is no object, so it counts as a start mark named "null".
  bool options = second->IsObject();
  if (options) {
    // All four members are read before the combinations are checked, so a getter that throws comes
    // before the TypeErrors below.
    if (!Member(ac, second, "start", &start) || !Member(ac, second, "end", &end) ||
        !Member(ac, second, "duration", &duration) ||
        !Member(ac, second, "detail", &detail))
      return;
    // The end comes from the options in this form, so a third argument would compete with it.
    if (!end_mark->IsUndefined()) {
      return bindings::ThrowTypeError(
          isolate, bindings::ErrorPrefix(ctx) +
                       "If a non-empty PerformanceMeasureOptions object was "
                       "passed, |end_mark| must not be passed.");
    }
    if (start->IsUndefined() && end->IsUndefined()) {
      return bindings::ThrowTypeError(
          isolate, bindings::ErrorPrefix(ctx) +
                       "If a non-empty PerformanceMeasureOptions object was "
                       "passed, at least one of its 'start' or 'end' "
                       "properties must be present.");
    }
    // Two of the three values fix the third. Accepting all of them would leave open which one
    // yields when they disagree.
    if (!start->IsUndefined() && !end->IsUndefined() && !duration->IsUndefined()) {
      return bindings::ThrowTypeError(
          isolate, bindings::ErrorPrefix(ctx) +
                       "If a non-empty PerformanceMeasureOptions object was "
                       "passed, it must not have all of its 'start', "
                       "'duration', and 'end' properties defined");
    }
  } else {
    start = second;
    end = end_mark;
  }
  // The defaults span from 0, the time origin, to now. measure("a") therefore covers the whole
  // time since the origin.
  double start_time = 0, end_time = performance->now();
  // The end is resolved before the start. When both name marks that don't exist, the error is
  // about the end.
  if (!end->IsUndefined()) {
    if (!ResolveTime(isolate, ctx, *performance, end, &end_time)) return;
  }
  if (!start->IsUndefined()) {
    if (!ResolveTime(isolate, ctx, *performance, start, &start_time)) return;
  }
  // Applied after both ends are resolved, as it works from whichever one was given. {start: 100,
  // duration: 50} gives 100 to 150, and {end: 200, duration: 50} gives 150 to 200.
  if (!duration->IsUndefined()) {
    double d = 0;
    if (!bindings::ToDouble(ac, duration, &d)) return;
    if (!start->IsUndefined())
      end_time = start_time + d;
    else
      start_time = end_time - d;
  }
  scoped_refptr<PerformanceMeasure> measure =
      PerformanceMeasure::Create(name, start_time, end_time);
  // In the form with mark names `detail` is still undefined and is stored as null. The clone can
  // throw, so it comes before the entry is added.
  if (!StoreDetail(isolate, ctx, detail, *measure)) return;
  performance->AddEntry(measure);
  bindings::SetReturn(info, measure);
}

void Performance_toJSON_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  Performance* performance = PerformanceOf(info);
  if (!performance) return bindings::ThrowIllegalInvocation(isolate);
  v8::Local<v8::Object> json = v8::Object::New(isolate);
  // timeOrigin is the only member put into the object.
  Set(isolate, json, "timeOrigin", Num(isolate, performance->timeOrigin()));
  info.GetReturnValue().Set(json);
}

void PerformanceEntry_toJSON_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* entry = bindings::ToImpl<PerformanceEntry>(info.Holder());
  if (!entry) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  info.GetReturnValue().Set(EntryJSON(info.GetIsolate(), *entry));
}

void PerformanceMark_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "PerformanceMark", nullptr};
  if (!bindings::CheckConstructCall(info, "PerformanceMark")) return;
  LocalDOMWindow* window = CurrentWindow(info.GetIsolate());
  // The window is looked up so that milestone names are refused here as in mark(). The entry is
  // not added to that window's timeline.
  scoped_refptr<PerformanceMark> mark =
      MakeMark(info, ctx, window ? Performance::From(*window) : nullptr);
  if (!mark) return;
  // Ties the new mark to the object that `new` is creating. It comes last, so a constructor that
  // throws leaves that object without a mark.
  bindings::AssociateWithThis(info, mark.get(), &kPerformanceMarkWrapperTypeInfo);
}

void PerformanceMark_detail_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnDetail(info);
}

void PerformanceMeasure_detail_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnDetail(info);
}

void PerformanceObserver_Constructor(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "PerformanceObserver", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (!bindings::CheckConstructCall(info, "PerformanceObserver")) return;
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  if (!info[0]->IsFunction())
    return bindings::ThrowArgumentTypeError({isolate, &ctx, 1}, "Function");
  LocalDOMWindow* window = CurrentWindow(isolate);
  // The observer is bound to the window and world in which it is constructed. Without a window it
  // gets a null Performance.
  scoped_refptr<PerformanceObserver> observer = PerformanceObserver::Create(
      window ? Performance::From(*window) : nullptr, isolate,
      CurrentWorld(isolate), info[0].As<v8::Function>());
  bindings::AssociateWithThis(info, observer.get(),
                              &kPerformanceObserverWrapperTypeInfo);
}

void PerformanceObserver_observe_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "PerformanceObserver", "observe"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* observer = bindings::ToImpl<PerformanceObserver>(info.Holder());
  if (!observer) return bindings::ThrowIllegalInvocation(isolate);
  ArgContext ac{isolate, &ctx, 1};
  v8::Local<v8::Value> options =
      info.Length() > 0 ? info[0] : v8::Undefined(isolate).As<v8::Value>();
  v8::Local<v8::Value> entry_types, type, buffered;
  if (!Member(ac, options, "entryTypes", &entry_types) ||
      !Member(ac, options, "type", &type) ||
      !Member(ac, options, "buffered", &buffered))
    return;
  // Exactly one of entryTypes and type has to be given; this and the next check reject neither and
  // both.
  if (entry_types->IsUndefined() && type->IsUndefined()) {
    return bindings::ThrowTypeError(
        isolate, bindings::ErrorPrefix(ctx) +
                     "An observe() call must include either entryTypes or type "
                     "arguments.");
  }
  if (!entry_types->IsUndefined() && !type->IsUndefined()) {
    return bindings::ThrowTypeError(
        isolate, bindings::ErrorPrefix(ctx) +
                     "An observe() call must not include both entryTypes and "
                     "type arguments.");
  }
  bool multiple = !entry_types->IsUndefined();
  // The first successful observe() fixes the form for good. After observe({entryTypes: ["mark"]}),
  // a call with {type: "measure"} throws, while another call with entryTypes is fine.
  if (observer->ran_observe() && multiple != observer->multiple_types()) {
    return bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kInvalidModificationError,
        bindings::ErrorPrefix(ctx) +
            (multiple ? "This observer has performed observe({type:...}, "
                        "therefore it cannot perform observe({entryTypes:...})"
                      : "This PerformanceObserver has performed "
                        "observe({entryTypes:...}, therefore it cannot "
                        "perform observe({type:...})"));
  }
  // Both forms end up in one list, which holds exactly one element for {type}.
  std::vector<std::string> types;
  if (multiple) {
    if (!bindings::ForEachInSequence(ac, entry_types, [&](v8::Local<v8::Value> v) {
          std::string t;
          if (!bindings::ToDOMString(ac, v, &t)) return false;
          types.push_back(t);
          return true;
        }))
      return;
  } else {
    std::string t;
    if (!bindings::ToDOMString(ac, type, &t)) return;
    types.push_back(t);
  }
  // Recorded only after all conversions have succeeded, so a call that threw does not commit the
  // observer to a form.
  observer->set_multiple_types(multiple);
  // buffered applies to observe({type}) only.
  bool want_buffered = !multiple && buffered->BooleanValue(isolate);
  // A false result is not an exception for the page. It gets a console warning, and only if the
  // window still has a frame and a client to show it.
  if (!observer->ObserveTypes(types, want_buffered)) {
    if (LocalDOMWindow* window = CurrentWindow(isolate)) {
      if (LocalFrame* frame = window->frame(); frame && frame->client())
        frame->client()->AddConsoleMessage(
            ConsoleLevel::kWarning,
            "The entry types given to PerformanceObserver.observe() are not "
            "supported: they are ignored.",
            0, "");
    }
  }
}

void PerformanceObserver_supportedEntryTypes_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  info.GetReturnValue().Set(
      FrozenArray(isolate, PerformanceObserver::SupportedEntryTypes()));
}

// --- crypto ----------------------------------------------------------------------

void Crypto_getRandomValues_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Crypto", "getRandomValues"};
  v8::Isolate* isolate = info.GetIsolate();
  if (!bindings::ToImpl<Crypto>(info.Holder()))
    return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  v8::Local<v8::Value> v = info[0];
  // Integer arrays only: floats and DataView are no place for random bits.
  const bool integer = v->IsInt8Array() || v->IsUint8Array() ||
                       v->IsUint8ClampedArray() || v->IsInt16Array() ||
                       v->IsUint16Array() || v->IsInt32Array() ||
                       v->IsUint32Array() || v->IsBigInt64Array() ||
                       v->IsBigUint64Array();
  if (!v->IsArrayBufferView()) {
    return bindings::ThrowTypeError(
        isolate, bindings::ErrorPrefix(ctx) +
                     "parameter 1 is not of type 'ArrayBufferView'.");
  }
  if (!integer) {
    return bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kTypeMismatchError,
        bindings::ErrorPrefix(ctx) + "The provided ArrayBufferView is of type '" +
            bindings::ToStdString(isolate,
                                  v.As<v8::Object>()->GetConstructorName()) +
            "', which is not an integer array type.");
  }
  v8::Local<v8::ArrayBufferView> view = v.As<v8::ArrayBufferView>();
  const size_t length = view->ByteLength();
  // The limit counts bytes, not elements: a Uint32Array of 16384 elements is 65536 bytes and
  // passes, one of 16385 elements is 65540 bytes and throws.
  if (length > 65536) {
    return bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kQuotaExceededError,
        bindings::ErrorPrefix(ctx) + "The ArrayBufferView's byte length (" +
            std::to_string(length) +
            ") exceeds the number of bytes of entropy available via this API "
            "(65536).");
  }
  // An empty view is returned unchanged. The guard also avoids doing arithmetic on the data
  // pointer of a buffer that may have no memory.
  if (length > 0) {
    std::shared_ptr<v8::BackingStore> store = view->Buffer()->GetBackingStore();
    // The view's offset is added so that only its own bytes are written. A view of 16 bytes at
    // offset 8 fills bytes 8 to 23 of the buffer and leaves the rest alone. `store` holds the
    // memory during the write.
    crypto::RandBytes(static_cast<uint8_t*>(store->Data()) + view->ByteOffset(),
                      length);
  }
  // Returns the very object passed in, so a page can create and fill an array in one expression.
  info.GetReturnValue().Set(v);
}

void Crypto_subtle_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* crypto = bindings::ToImpl<Crypto>(info.Holder());
  if (!crypto) return bindings::ThrowIllegalInvocation(isolate);
  // Keys and hashes only for secure contexts, as the web has it.
  LocalDOMWindow* window = CurrentWindow(isolate);
  // No return value is set, so the page reads undefined and not an error, and can test for
  // crypto.subtle as a feature.
  if (!window || !window->isSecureContext()) return;
  bindings::SetReturn(info, crypto->subtle());
}

// --- permissions -----------------------------------------------------------------

void Navigator_permissions_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* navigator = bindings::ToImpl<Navigator>(info.Holder());
  if (!navigator) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // A navigator whose window is gone gives undefined.
  if (LocalDOMWindow* window = navigator->window())
    bindings::SetReturn(info, Permissions::From(*window));
}

void Permissions_query_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Permissions", "query"};
  v8::Isolate* isolate = info.GetIsolate();
  if (!bindings::ToImpl<Permissions>(info.Holder()))
    return bindings::ThrowIllegalInvocation(isolate);
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return;
  // Set before the arguments are looked at, so that bad arguments reject the promise where other
  // methods here would throw. Only a wrong receiver still throws.
  info.GetReturnValue().Set(resolver->GetPromise());
  auto reject = [&](v8::Local<v8::Value> error) {
    resolver->Reject(context, error).Check();
  };
  if (info.Length() < 1) {
    return reject(v8::Exception::TypeError(bindings::V8String(
        isolate, bindings::ErrorPrefix(ctx) +
                     "1 argument required, but only 0 present.")));
  }
  ArgContext ac{isolate, &ctx, 1};
  v8::Local<v8::Value> name_value, sysex;
  {
    // Reading the members can run getters of the page. The TryCatch takes what they throw and
    // turns it into a rejection; without it the exception would stay pending beside the returned
    // promise.
    v8::TryCatch try_catch(isolate);
    if (!bindings::DictionaryGet(ac, info[0], "name", &name_value) ||
        !bindings::DictionaryGet(ac, info[0], "sysex", &sysex))
      return reject(try_catch.Exception());
  }
  if (name_value->IsUndefined()) {
    return reject(v8::Exception::TypeError(bindings::V8String(
        isolate, bindings::ErrorPrefix(ctx) +
                     "Failed to read the 'name' property from "
                     "'PermissionDescriptor': Required member is undefined.")));
  }
  std::string name;
  {
    // The conversion to a string can run page code as well, so it gets a TryCatch of its own.
    v8::TryCatch try_catch(isolate);
    if (!bindings::ToDOMString(ac, name_value, &name))
      return reject(try_catch.Exception());
  }
  // An unknown name is refused here, before the browser is asked.
  std::optional<int> type = Permissions::TypeOf(name);
  if (!type) {
    return reject(v8::Exception::TypeError(bindings::V8String(
        isolate, bindings::ErrorPrefix(ctx) +
                     "Failed to read the 'name' property from "
                     "'PermissionDescriptor': The provided value '" + name +
                     "' is not a valid enum value of type PermissionName.")));
  }
  // MIDI with system exclusive messages is a permission of its own.
  if (name == "midi" && sysex->BooleanValue(isolate)) type = 1;
  auto* permissions = bindings::ToImpl<Permissions>(info.Holder());
  (void)permissions;
  LocalDOMWindow* window = CurrentWindow(isolate);
  LocalFrame* frame = window ? window->frame() : nullptr;
  if (!frame || !frame->client()) {
    return reject(bindings::CreateDOMException(
        isolate, DOMExceptionCode::kInvalidStateError,
        "The document is not active."));
  }
  PendingPromise pending(isolate, resolver);
  // The answer may come after this function has returned, so the callback copies `name` and the
  // PendingPromise. The status object is made inside Settle, in the context that asked, and the
  // promise resolves whatever the status is: a denied permission is a result, not a rejection.
  frame->client()->QueryPermission(*type, [isolate, pending, name](int status) {
    pending.Settle(true, [&] {
      scoped_refptr<PermissionStatus> result =
          PermissionStatus::Create(name, Permissions::StateName(status));
      return bindings::ToV8(isolate, result);
    });
  });
}

// --- clipboard -----------------------------------------------------------------

void Navigator_clipboard_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* navigator = bindings::ToImpl<Navigator>(info.Holder());
  if (!navigator) return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // As with permissions, a navigator without a window gives undefined.
  if (LocalDOMWindow* window = navigator->window())
    bindings::SetReturn(info, Clipboard::From(*window));
}

void Clipboard_readText_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ClipboardCall(info, [](v8::Isolate* isolate, FrameClient& client,
                         PendingPromise pending) {
    client.ClipboardRead("text/plain", [isolate, pending](bool allowed,
                                                          const std::string& data) {
      // `allowed` both picks resolve or reject and selects the value, so the two always match.
      // Capturing by reference is fine, since Settle calls the function before it returns.
      pending.Settle(allowed, [&] {
        return allowed ? bindings::V8String(isolate, data).As<v8::Value>()
                       : NotAllowed(isolate);
      });
    });
  });
}

void Clipboard_writeText_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Clipboard", "writeText"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string text;
  // The text is converted before the promise exists, so a conversion that throws reaches the page
  // as an ordinary exception.
  if (!bindings::ToDOMString({isolate, &ctx, 1}, info[0], &text)) return;
  ClipboardCall(info, [text](v8::Isolate* isolate, FrameClient& client,
                             PendingPromise pending) {
    // A list with one entry, so WriteEntries performs one write and then resolves.
    WriteEntries(isolate, client, pending, {{"text/plain", text}});
  });
}

void Clipboard_read_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  ClipboardCall(info, [](v8::Isolate* isolate, FrameClient& client,
                         PendingPromise pending) {
    // Plain text, then the markup; one item of what the clipboard holds.
    client.ClipboardRead("text/plain", [isolate, &client, pending](
                                           bool allowed, const std::string& text) {
      // A refused first read ends here, without asking for the markup.
      if (!allowed)
        return pending.Settle(false, [&] { return NotAllowed(isolate); });
      // The reads are nested so that the promise settles once, when both are known. A refusal of
      // the second read rejects the promise even though the text had arrived.
      client.ClipboardRead("text/html", [isolate, pending, text](
                                            bool allowed, const std::string& html) {
        pending.Settle(allowed, [&]() -> v8::Local<v8::Value> {
          if (!allowed) return NotAllowed(isolate);
          ClipboardItem::Entries entries;
          // Empty data is taken as the type not being present. With text "a" and no markup the
          // result is one item of type text/plain; with neither it is an empty array and still a
          // success.
          if (!text.empty()) entries.push_back({"text/plain", text});
          if (!html.empty()) entries.push_back({"text/html", html});
          std::vector<scoped_refptr<ClipboardItem>> items;
          if (!entries.empty()) items.push_back(ClipboardItem::Create(std::move(entries)));
          return bindings::ToV8(isolate, items);
        });
      });
    });
  });
}

void Clipboard_write_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Clipboard", "write"};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  ArgContext ac{isolate, &ctx, 1};
  std::vector<ClipboardItem*> items;
  // Elements that are no ClipboardItem make the call throw at once, before there is a promise.
  // What the clipboard can't take is noted below instead and rejects the promise later.
  if (!bindings::ForEachInSequence(ac, info[0], [&](v8::Local<v8::Value> v) {
        auto* item = static_cast<ClipboardItem*>(
            WrapperStore::ToScriptWrappable(v, &kClipboardItemWrapperTypeInfo));
        if (!item) {
          bindings::ThrowTypeError(isolate, bindings::ErrorPrefix(ctx) +
                                                "Failed to convert value to "
                                                "'ClipboardItem'.");
          return false;
        }
        items.push_back(item);
        return true;
      }))
    return;
  ClipboardItem::Entries entries;
  std::string unsupported;
  // Only the first reason is kept, as the loop fills `unsupported` only while it is empty. Two
  // items, one of them with an unknown type, therefore give the message about multiple items.
  if (items.size() > 1) unsupported = "multiple ClipboardItems";
  for (ClipboardItem* item : items) {
    for (const auto& entry : item->entries()) {
      if (!Clipboard::Supports(entry.first) && unsupported.empty())
        unsupported = "Type " + entry.first;
      // The entries are copied out, so the write no longer depends on the items. The order is that
      // of the items and, within one, of its entries.
      entries.push_back(entry);
    }
  }
  ClipboardCall(info, [entries, unsupported](v8::Isolate* isolate,
                                             FrameClient& client,
                                             PendingPromise pending) {
    // Checked before the first write, so one unsupported type keeps all the entries from being
    // written. An unknown type "a/b" rejects with "Type a/b not supported on write."
    if (!unsupported.empty()) {
      return pending.Settle(false, [&] {
        return bindings::CreateDOMException(
            isolate, DOMExceptionCode::kNotAllowedError,
            unsupported + " not supported on write.");
      });
    }
    WriteEntries(isolate, client, pending, entries);
  });
}

void ClipboardItem_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "ClipboardItem", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (!bindings::CheckConstructCall(info, "ClipboardItem")) return;
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  if (!info[0]->IsObject())
    return bindings::ThrowArgumentTypeError({isolate, &ctx, 1}, "object");
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Object> record = info[0].As<v8::Object>();
  v8::Local<v8::Array> keys;
  // Own properties only. Listing them can fail with an exception pending, in which case the
  // constructor just returns.
  if (!record->GetOwnPropertyNames(context).ToLocal(&keys)) return;
  ClipboardItem::Entries entries;
  for (uint32_t i = 0; i < keys->Length(); ++i) {
    v8::Local<v8::Value> key, value;
    if (!keys->Get(context, i).ToLocal(&key) ||
        !record->Get(context, key).ToLocal(&value))
      return;
    std::string type = bindings::ToStdString(isolate, key);
    // Gives null for anything that is not a Blob, which then falls through to the string test.
    if (auto* blob = static_cast<Blob*>(
            WrapperStore::ToScriptWrappable(value, &kBlobWrapperTypeInfo))) {
      // The bytes are copied, so the item does not need the Blob afterwards.
      entries.push_back({type, std::string(blob->bytes())});
    } else if (value->IsString()) {
      entries.push_back({type, bindings::ToStdString(isolate, value)});
    } else {
      // A promise of a blob would need waiting; pages give the blob itself.
      return bindings::ThrowTypeError(
          isolate, bindings::ErrorPrefix(ctx) + "The value of '" + type +
                       "' is neither a Blob nor a string.");
    }
  }
  // An object without own properties passes the checks above but would make an item with no types,
  // so it is refused.
  if (entries.empty())
    return bindings::ThrowTypeError(
        isolate, bindings::ErrorPrefix(ctx) + "Empty dictionary argument");
  scoped_refptr<ClipboardItem> item = ClipboardItem::Create(std::move(entries));
  bindings::AssociateWithThis(info, item.get(), &kClipboardItemWrapperTypeInfo);
}

void ClipboardItem_types_Getter(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* item = bindings::ToImpl<ClipboardItem>(info.Holder());
  if (!item) return bindings::ThrowIllegalInvocation(isolate);
  std::vector<std::string> types;
  // The types come in the order of the constructor's keys.
  for (const auto& entry : item->entries()) types.push_back(entry.first);
  info.GetReturnValue().Set(FrozenArray(isolate, types));
}

void ClipboardItem_getType_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "ClipboardItem", "getType"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* item = bindings::ToImpl<ClipboardItem>(info.Holder());
  if (!item) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string type;
  if (!bindings::ToDOMString({isolate, &ctx, 1}, info[0], &type)) return;
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::Promise::Resolver> resolver;
  if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return;
  info.GetReturnValue().Set(resolver->GetPromise());
  // The comparison is exact, with no regard for case folding or parameters: asking for
  // "text/plain;charset=utf-8" does not find "text/plain".
  for (const auto& entry : item->entries()) {
    if (entry.first == type) {
      // A new Blob is made from the stored bytes for each call, also where the item was built from
      // a string.
      resolver->Resolve(context, bindings::ToV8(isolate, Blob::Create(entry.second, type)))
          .Check();
      return;
    }
  }
  resolver
      ->Reject(context, bindings::CreateDOMException(
                            isolate, DOMExceptionCode::kNotFoundError,
                            "The type was not found"))
      .Check();
}

void ClipboardItem_supports_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  std::string type = info.Length() > 0 ? bindings::ToStdString(isolate, info[0]) : "";
  info.GetReturnValue().Set(Clipboard::Supports(type));
}

// --- beacons --------------------------------------------------------------------

void Navigator_sendBeacon_Method(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "Navigator", "sendBeacon"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* navigator = bindings::ToImpl<Navigator>(info.Holder());
  if (!navigator) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string url_text;
  if (!bindings::ToDOMString({isolate, &ctx, 1}, info[0], &url_text)) return;
  LocalDOMWindow* window = navigator->window();
  Document* document = window ? window->document() : nullptr;
  LocalFrame* frame = window ? window->frame() : nullptr;
  if (!document || !frame || !frame->client()) {
    // A detached page gets false, the same answer as for a body that is too large, while a bad URL
    // throws below.
    info.GetReturnValue().Set(false);
    return;
  }
  // Relative addresses are resolved against the document, so a path alone is enough.
  GURL url = document->CompleteURL(url_text);
  if (!url.is_valid())
    return bindings::ThrowTypeError(
        isolate, bindings::ErrorPrefix(ctx) + "The URL argument is ill-formed "
                                              "or unsupported.");
  if (!url.SchemeIsHTTPOrHTTPS())
    return bindings::ThrowTypeError(
        isolate, bindings::ErrorPrefix(ctx) +
                     "Beacons are only supported over HTTP(S).");
  ResourceRequest request;
  request.url = url;
  request.method = "POST";
  request.initiator = frame->origin();
  request.referrer = GURL(document->URL());
  request.credentials = CredentialsMode::kInclude;
  std::string type;
  v8::Local<v8::Value> data =
      info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>();
  // No data means a POST with an empty body. `type` stays empty, so no Content-Type header is
  // added further down.
  if (data->IsNull() || data->IsUndefined()) {
  } else if (auto* blob = static_cast<Blob*>(
                 WrapperStore::ToScriptWrappable(data, &kBlobWrapperTypeInfo))) {
    // The body is copied at the time of the call, so the request does not depend on the page's
    // objects once this function has returned.
    request.body = std::string(blob->bytes());
    type = blob->type();
  } else if (auto* params = static_cast<URLSearchParams*>(WrapperStore::ToScriptWrappable(
                 data, &kURLSearchParamsWrapperTypeInfo))) {
    request.body = params->toString();
    type = "application/x-www-form-urlencoded;charset=UTF-8";
  } else if (data->IsArrayBufferView() || data->IsArrayBuffer()) {
    // The bytes are copied without a type, so raw buffers go out with no Content-Type header. For
    // a view only its own range is taken, not the whole buffer beneath it.
    std::vector<uint8_t> bytes;
    if (data->IsArrayBufferView()) {
      auto view = data.As<v8::ArrayBufferView>();
      bytes.resize(view->ByteLength());
      if (!bytes.empty()) view->CopyContents(bytes.data(), bytes.size());
    } else {
      auto store = data.As<v8::ArrayBuffer>()->GetBackingStore();
      auto* begin = static_cast<const uint8_t*>(store->Data());
      bytes.assign(begin, begin + store->ByteLength());
    }
    request.body.assign(bytes.begin(), bytes.end());
  } else {
    if (!bindings::ToDOMString({isolate, &ctx, 2}, data, &request.body)) return;
    type = "text/plain;charset=UTF-8";
  }
  // As browsers bound what a page may have in flight this way.
  constexpr size_t kMaxBeaconBytes = 64 * 1024;
  // A body of 65536 bytes is sent; 65537 bytes give false without an exception, so a page can fall
  // back to another way of sending.
  if (request.body.size() > kMaxBeaconBytes) {
    info.GetReturnValue().Set(false);
    return;
  }
  // Cuts off parameters: "text/plain;charset=UTF-8" becomes "text/plain". Without a semicolon
  // find() gives npos and the whole string is kept.
  std::string essence = type.substr(0, type.find(';'));
  const bool safelisted = type.empty() || essence == "text/plain" ||
                          essence == "application/x-www-form-urlencoded" ||
                          essence == "multipart/form-data";
  // These content types are the ones that the fetch rules allow across origins without a
  // preflight. Any other, such as a Blob of type application/json, goes out in CORS mode.
  request.mode = safelisted ? RequestMode::kNoCors : RequestMode::kCors;
  if (!type.empty()) request.headers.push_back({"Content-Type", type});
  // Kept here, not by the window: a beacon goes out even when the page
  // that sent it goes on (an unload handler's beacon).
  static base::NoDestructor<std::map<BufferedResourceLoader*,
                                     std::unique_ptr<BufferedResourceLoader>>>
      beacons;
  auto loader = std::make_unique<BufferedResourceLoader>(64 * 1024);
  // The plain pointer is taken before the loader moves into the map, and serves as both key and
  // handle. The map has to own the loader before Start(), because the completion callback expects
  // to find it there.
  BufferedResourceLoader* raw = loader.get();
  (*beacons)[raw] = std::move(loader);
  raw->Start(frame->client()->GetResourceFetcher(), request,
             base::BindOnce([](BufferedResourceLoader* done, FetchResult) {
               // Not from inside its own call: the loader is still on the
               // stack.
               base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
                   FROM_HERE, base::BindOnce(
                                  [](BufferedResourceLoader* done) {
                                    // Erasing the entry destroys the loader. It is done in a task
                                    // of its own, and this is the only place that releases a
                                    // beacon.
                                    beacons->erase(done);
                                  },
                                  done));
             }, raw));
  // true means that the request was started; the result of the fetch is never told to the page.
  info.GetReturnValue().Set(true);
}

void Navigator_maxTouchPoints_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::ToImpl<Navigator>(info.Holder()))
    return bindings::ThrowIllegalInvocation(info.GetIsolate());
  // Pages get mouse and keyboard input here, no touch points.
  info.GetReturnValue().Set(0);
}

// --- broadcast channels -----------------------------------------------------------

void BroadcastChannel_postMessage_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "BroadcastChannel", "postMessage"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* channel = bindings::ToImpl<BroadcastChannel>(info.Holder());
  if (!channel) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::vector<uint8_t> bytes;
  // The message is serialized during the call, so later changes to the object don't reach the
  // receivers, and a value that can't be cloned throws here before anything is posted.
  if (!bindings::SerializeValue(isolate, info[0], ctx, &bytes)) return;
  ExceptionState es;
  channel->PostSerialized(std::move(bytes), es);
  // PostSerialized reports its failure through `es`, which knows nothing of V8. This turns it into
  // an exception for the page.
  bindings::ReportException(isolate, ctx, es);
}

// --- resize observers ------------------------------------------------------------

void ResizeObserver_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "ResizeObserver", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (!bindings::CheckConstructCall(info, "ResizeObserver")) return;
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  if (!info[0]->IsFunction())
    return bindings::ThrowArgumentTypeError({isolate, &ctx, 1}, "Function");
  // The observer remembers the world of its creation along with the function.
  scoped_refptr<ResizeObserver> observer = ResizeObserver::Create(
      isolate, CurrentWorld(isolate), info[0].As<v8::Function>());
  bindings::AssociateWithThis(info, observer.get(),
                              &kResizeObserverWrapperTypeInfo);
}

void ResizeObserver_observe_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kOperation,
                                    "ResizeObserver", "observe"};
  v8::Isolate* isolate = info.GetIsolate();
  auto* observer = bindings::ToImpl<ResizeObserver>(info.Holder());
  if (!observer) return bindings::ThrowIllegalInvocation(isolate);
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  Element* target = nullptr;
  // A target that is no Element throws before the options object is read.
  if (!bindings::ToInterface<Element>({isolate, &ctx, 1}, info[0],
                                      &kElementWrapperTypeInfo, false, &target))
    return;
  ArgContext ac{isolate, &ctx, 2};
  v8::Local<v8::Value> box_value;
  if (!Member(ac, info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>(),
              "box", &box_value))
    return;
  // The content box is used when the option is missing, so only the two other names need a test
  // below.
  ResizeObserver::Box box = ResizeObserver::Box::kContentBox;
  if (!box_value->IsUndefined()) {
    std::string name;
    static const std::vector<const char*> kBoxes{
        "content-box", "border-box", "device-pixel-content-box"};
    // A string outside the list is an error and does not fall back to the content box.
    if (!bindings::ToEnum(ac, box_value, kBoxes, "ResizeObserverBoxOptions", &name))
      return;
    if (name == "border-box") box = ResizeObserver::Box::kBorderBox;
    if (name == "device-pixel-content-box")
      box = ResizeObserver::Box::kDevicePixelContentBox;
  }
  observer->observe(target, box);
}

void ResizeObserverEntry_contentBoxSize_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnSizes(info, 0);
}

void ResizeObserverEntry_borderBoxSize_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnSizes(info, 1);
}

void ResizeObserverEntry_devicePixelContentBoxSize_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  ReturnSizes(info, 2);
}

// --- intersection observers --------------------------------------------------------

void IntersectionObserver_Constructor(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "IntersectionObserver", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (!bindings::CheckConstructCall(info, "IntersectionObserver")) return;
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  if (!info[0]->IsFunction())
    return bindings::ThrowArgumentTypeError({isolate, &ctx, 1}, "Function");
  ArgContext ac{isolate, &ctx, 2};
  v8::Local<v8::Value> options =
      info.Length() > 1 ? info[1] : v8::Undefined(isolate).As<v8::Value>();
  v8::Local<v8::Value> root_value, margin_value, threshold_value;
  // The three options are read first and interpreted afterwards, so a throwing getter stops the
  // constructor before any of them is parsed.
  if (!Member(ac, options, "root", &root_value) ||
      !Member(ac, options, "rootMargin", &margin_value) ||
      !Member(ac, options, "threshold", &threshold_value))
    return;
  Element* root = nullptr;
  // null and undefined both leave `root` null, which stands for the viewport.
  if (!root_value->IsUndefined() && !root_value->IsNull()) {
    // A document as root means its viewport, as with no root.
    if (!WrapperStore::ToScriptWrappable(root_value, &kDocumentWrapperTypeInfo) &&
        !bindings::ToInterface<Element>(ac, root_value, &kElementWrapperTypeInfo,
                                        true, &root))
      return;
  }
  // Without rootMargin the default margin of RootMargin is used. Text that doesn't parse is a
  // SyntaxError and is not treated as that default.
  RootMargin margin;
  if (!margin_value->IsUndefined()) {
    std::string text;
    if (!bindings::ToDOMString(ac, margin_value, &text)) return;
    std::optional<RootMargin> parsed = RootMargin::Parse(text);
    if (!parsed) {
      return bindings::ThrowDOMException(
          isolate, DOMExceptionCode::kSyntaxError,
          bindings::ErrorPrefix(ctx) +
              "rootMargin must be specified in pixels or percent.");
    }
    margin = *parsed;
  }
  std::vector<double> thresholds;
  // A threshold outside 0 to 1 ends the constructor here with an exception, before an observer
  // exists.
  if (!ReadThresholds(ac, threshold_value, &thresholds)) return;
  scoped_refptr<IntersectionObserver> observer = IntersectionObserver::Create(
      isolate, CurrentWorld(isolate), info[0].As<v8::Function>(), root,
      margin, std::move(thresholds));
  bindings::AssociateWithThis(info, observer.get(),
                              &kIntersectionObserverWrapperTypeInfo);
}

void IntersectionObserver_thresholds_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::Isolate* isolate = info.GetIsolate();
  auto* observer = bindings::ToImpl<IntersectionObserver>(info.Holder());
  if (!observer) return bindings::ThrowIllegalInvocation(isolate);
  // Returns the list the observer holds, so a page sees its thresholds sorted and not in the order
  // it gave them.
  info.GetReturnValue().Set(FrozenArray(isolate, observer->thresholds()));
}

}  // namespace custom
}  // namespace blink
