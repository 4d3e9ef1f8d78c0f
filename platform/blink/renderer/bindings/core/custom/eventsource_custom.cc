// EventSource's constructor, which needs the calling world.
#include <string>

#include "blink/bindings/v8_custom.h"
#include "blink/bindings/v8_dictionaries.h"
#include "blink/bindings/wrapper_type_infos.h"
#include "blink/renderer/bindings/core/dom_wrapper_world.h"
#include "blink/renderer/bindings/core/script_state.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/eventsource/event_source.h"
#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {
namespace custom {

using bindings::ArgContext;
using bindings::ExceptionContext;

// Creates the source in a fixed order: construct call, URL, options, window, connection. Only a
// source that Create made without an error is associated with this.
void EventSource_Constructor(const v8::FunctionCallbackInfo<v8::Value>& info) {
  if (!bindings::CheckConstructCall(info, "EventSource"))
    return;
  static const ExceptionContext ctx{ExceptionContext::Kind::kConstructor,
                                    "EventSource", nullptr};
  v8::Isolate* isolate = info.GetIsolate();
  if (info.Length() < 1)
    return bindings::ThrowNotEnoughArguments(isolate, ctx, 1, info.Length());
  std::string url;
  ArgContext url_ac{isolate, &ctx, 1};
  if (!bindings::ToDOMString(url_ac, info[0], &url))
    return;
  EventSourceInit init;
  ArgContext init_ac{isolate, &ctx, 2};
  // An explicit undefined is treated like an absent argument and leaves init at its defaults. Any
  // other value, null included, goes to the converter.
  if (info.Length() > 1 && !info[1]->IsUndefined() &&
      !ConvertEventSourceInit(init_ac, info[1], &init))
    return;
  // The script state supplies both the window and the world of the caller. The world's id is
  // passed along with the window, so the source knows which script created it.
  ScriptState* state = ScriptState::Current(isolate);
  LocalDOMWindow* window = state ? state->window() : nullptr;
  if (!window) {
    bindings::ThrowTypeError(isolate, "Failed to construct 'EventSource': No window.");
    return;
  }
  ExceptionState es;
  scoped_refptr<EventSource> source =
      EventSource::Create(scoped_refptr<LocalDOMWindow>(window), state->world()->id(),
                          url, init, es);
  // Create reports its errors through es and does not throw to script itself. They have to be
  // turned into an exception here before source is used.
  if (bindings::ReportException(isolate, ctx, es))
    return;
  bindings::AssociateWithThis(info, source.get(), &kEventSourceWrapperTypeInfo);
}

}  // namespace custom
}  // namespace blink
