/*
 * Answers kDiscard without looking at the event, so no kind of input is exempt.
 */
#include "shell/browser/ui/x/event_disabler.h"

namespace kestrune {

EventDisabler::EventDisabler() = default;
EventDisabler::~EventDisabler() = default;

ui::EventRewriter::Status EventDisabler::RewriteEvent(const ui::Event& event) {
  return Status::kDiscard;
}

}  // namespace kestrune
