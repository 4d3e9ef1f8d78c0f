/*
 * Creates the deadline object for idle callbacks and works out the time left from the monotonic
 * clock at each call.
 */
#include "blink/renderer/core/frame/idle_request.h"

#include <algorithm>

#include "blink/renderer/core/timing/performance.h"

namespace blink {

scoped_refptr<IdleDeadline> IdleDeadline::Create(double deadline_ms,
                                                 bool did_timeout) {
  return scoped_refptr<IdleDeadline>(new IdleDeadline(deadline_ms, did_timeout));
}

double IdleDeadline::timeRemaining() const {
  if (did_timeout_) return 0;
  // Clamped, so a deadline already passed gives 0, not a negative.
  return std::max(0.0, deadline_ms_ - MonotonicMs());
}

}  // namespace blink
