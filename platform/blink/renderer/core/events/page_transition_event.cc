/*
 * Builds the page lifecycle events; the constructors are protected, so engine code gets them
 * through the Create() functions, which put each new event straight into a scoped_refptr and so
 * leave no caller with an unowned pointer.
 */
#include "blink/renderer/core/events/page_transition_event.h"

namespace blink {

PageTransitionEvent::PageTransitionEvent(const std::string& type,
                                         const PageTransitionEventInit& init)
    : Event(type, init), persisted_(init.persisted) {}

scoped_refptr<PageTransitionEvent> PageTransitionEvent::Create(
    const std::string& type, const PageTransitionEventInit& init) {
  return scoped_refptr<PageTransitionEvent>(new PageTransitionEvent(type, init));
}

BeforeUnloadEvent::BeforeUnloadEvent()
    : Event("beforeunload", EventInit{false, true, false}) {}

scoped_refptr<BeforeUnloadEvent> BeforeUnloadEvent::Create() {
  return scoped_refptr<BeforeUnloadEvent>(new BeforeUnloadEvent());
}

}  // namespace blink
