// Text an input method composes in a field before committing it (dead
// keys, compose sequences, the input methods of languages with many
// characters): compositionstart, then for each change compositionupdate,
// beforeinput and input (isComposing) as the composed text replaces what
// was composed before, and compositionend with the text committed.

#include <algorithm>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/events/composition_event.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/input/event_handler.h"

namespace blink {

void EventHandler::FireComposition(const std::string& type,
                                   const std::string& data) {
  if (!composing_in_) return;
  CompositionEventInit init;
  init.bubbles = true;
  // Only compositionstart can be cancelled (and that changes nothing).
  init.cancelable = type == "compositionstart";
  init.composed = true;
  init.view = frame_.DomWindow();
  init.data = data;
  scoped_refptr<CompositionEvent> event = CompositionEvent::Create(type, init);
  event->SetTrusted(true);
  scoped_refptr<HTMLFormControlElement> target = composing_in_;
  target->DispatchEvent(*event);
}

void EventHandler::ReplaceComposition(const std::string& text, bool composing) {
  scoped_refptr<HTMLFormControlElement> control = composing_in_;
  if (!control || !control->isConnected()) return;
  const std::string value = control->TextControlValue();
  const size_t start = std::min(composition_start_, value.size());
  const size_t length = std::min(composition_length_, value.size() - start);
  InputEventInit init;
  init.bubbles = true;
  // Not cancellable while composing: the input method's text is its own.
  init.cancelable = !composing;
  init.composed = true;
  init.input_type = "insertCompositionText";
  init.data = text;
  init.is_composing = composing;
  scoped_refptr<InputEvent> before = InputEvent::Create("beforeinput", init);
  before->SetTrusted(true);
  if (!control->DispatchEvent(*before) && !composing) return;
  // The page's beforeinput may have changed the field under the
  // composition: then the composed text goes where the caret is.
  std::string now = control->TextControlValue();
  size_t at = start, replaced = length;
  if (now != value) {
    at = std::min(control->SelectionStartOffset(), now.size());
    replaced = 0;
  }
  std::string next = now.substr(0, at) + text + now.substr(at + replaced);
  RecordEdit(*control);
  composition_start_ = at;
  composition_length_ = text.size();
  control->ApplyUserEdit(next, at + text.size(), "insertCompositionText", text,
                         composing);
}

void EventHandler::EndComposition(const std::string& data) {
  if (!composing_in_) return;
  FireComposition("compositionend", data);
  composing_in_ = nullptr;
  composition_length_ = 0;
}

void EventHandler::SetComposition(const std::string& text) {
  if (LocalFrame* child = FocusedSubframe()) {
    child->GetEventHandler().SetComposition(text);
    return;
  }
  HTMLFormControlElement* control = FocusedTextControl();
  if (composing_in_ && composing_in_.get() != control) EndComposition("");
  if (!control || control->FastHasAttribute("readonly") ||
      control->IsDisabledFormControl())
    return;
  if (!composing_in_) {
    if (text.empty()) return;
    composing_in_ = control;
    const size_t start = control->SelectionStartOffset();
    const size_t end = control->SelectionEndOffset();
    composition_start_ = start;
    composition_length_ = end - start;
    FireComposition("compositionstart",
                    control->TextControlValue().substr(start, end - start));
    if (!composing_in_) return;
  }
  if (text.empty()) {
    // Given up: the composed text goes again.
    ReplaceComposition(std::string(), true);
    EndComposition("");
    return;
  }
  FireComposition("compositionupdate", text);
  ReplaceComposition(text, true);
}

void EventHandler::CommitComposition(const std::string& text) {
  if (LocalFrame* child = FocusedSubframe()) {
    child->GetEventHandler().CommitComposition(text);
    return;
  }
  if (!composing_in_) {
    InsertText(text);
    return;
  }
  if (composing_in_.get() != FocusedTextControl()) {
    EndComposition("");
    InsertText(text);
    return;
  }
  FireComposition("compositionupdate", text);
  ReplaceComposition(text, true);
  EndComposition(text);
}

}  // namespace blink
