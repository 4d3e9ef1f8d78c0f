/*
 * Adds the composed text to a UI event. The init struct extends UIEventInit, so its base part sets
 * the flags, view and detail, while the text is copied into the event.
 */
#ifndef BLINK_RENDERER_CORE_EVENTS_COMPOSITION_EVENT_H_
#define BLINK_RENDERER_CORE_EVENTS_COMPOSITION_EVENT_H_

#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event.h"

namespace blink {

struct CompositionEventInit : UIEventInit {
  std::string data;
};

// compositionstart, compositionupdate and compositionend: text an input
// method composes before it commits it.
class CompositionEvent final : public UIEvent {
 public:
  static scoped_refptr<CompositionEvent> Create(
      const std::string& type, const CompositionEventInit& init);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  const std::string& data() const { return data_; }

 private:
  CompositionEvent(const std::string& type, const CompositionEventInit& init)
      : UIEvent(type, init), data_(init.data) {}
  // Fixed at construction: there is no setter, so a changed composition text needs a new event.
  std::string data_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_EVENTS_COMPOSITION_EVENT_H_
