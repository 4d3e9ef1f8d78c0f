/*
 * Implements a one-shot signal and the controller that creates and holds it; once the aborted flag
 * is set, further aborts and newly added algorithms are ignored.
 */
#include "blink/renderer/core/dom/abort_signal.h"

#include "blink/renderer/core/events/event.h"

namespace blink {

AbortSignal::AbortSignal() = default;
AbortSignal::~AbortSignal() = default;

scoped_refptr<AbortSignal> AbortSignal::Create() {
  return scoped_refptr<AbortSignal>(new AbortSignal());
}

void AbortSignal::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  visitor.Trace(reason_);
}

void AbortSignal::AddAlgorithm(std::function<void()> algorithm) {
  if (aborted_)
    return;
  algorithms_.push_back(std::move(algorithm));
}

void AbortSignal::SignalAbort() {
  if (aborted_)
    return;
  aborted_ = true;
  // An algorithm or a listener may drop the last other reference; this one keeps the object alive
  // until dispatch ends.
  scoped_refptr<AbortSignal> protect(this);
  // Run from a local list, so the callbacks are released on return and the member stays empty.
  std::vector<std::function<void()>> algorithms = std::move(algorithms_);
  algorithms_.clear();
  for (auto& algorithm : algorithms)
    algorithm();
  scoped_refptr<Event> event = Event::Create("abort", false, false);
  DispatchEvent(*event);
}

AbortController::AbortController() : signal_(AbortSignal::Create()) {}
AbortController::~AbortController() = default;

scoped_refptr<AbortController> AbortController::Create() {
  return scoped_refptr<AbortController>(new AbortController());
}

void AbortController::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(signal_.get());
}

}  // namespace blink
