#ifndef BLINK_RENDERER_CORE_EVENTS_PAGE_TRANSITION_EVENT_H_
#define BLINK_RENDERER_CORE_EVENTS_PAGE_TRANSITION_EVENT_H_

#include <string>

#include "blink/renderer/core/events/event.h"

namespace blink {

struct PageTransitionEventInit : EventInit {
  bool persisted = false;
};

// pageshow and pagehide. Pages are never kept for going back here, so
// `persisted` is false in the events the engine fires.
class PageTransitionEvent : public Event {
 public:
  static scoped_refptr<PageTransitionEvent> Create(
      const std::string& type, const PageTransitionEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  bool persisted() const { return persisted_; }

 protected:
  PageTransitionEvent(const std::string& type,
                      const PageTransitionEventInit& init);

 private:
  bool persisted_;
};

// beforeunload: cancelled by preventDefault(), or by a non-empty
// returnValue (the page's old way of asking to stay).
class BeforeUnloadEvent : public Event {
 public:
  static scoped_refptr<BeforeUnloadEvent> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::string& returnValueForBindings() const { return return_value_; }
  void setReturnValueForBindings(const std::string& value) {
    return_value_ = value;
  }
  // Whether the page asked to stay.
  bool WantsToStay() const {
    return defaultPrevented() || !return_value_.empty();
  }

 protected:
  BeforeUnloadEvent();

 private:
  std::string return_value_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EVENTS_PAGE_TRANSITION_EVENT_H_
