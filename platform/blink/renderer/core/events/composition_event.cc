/*
 * Builds composition events on the heap; the constructor is private, so callers go through Create.
 */
#include "blink/renderer/core/events/composition_event.h"

namespace blink {

scoped_refptr<CompositionEvent> CompositionEvent::Create(
    const std::string& type, const CompositionEventInit& init) {
  return scoped_refptr<CompositionEvent>(new CompositionEvent(type, init));
}

}  // namespace blink
