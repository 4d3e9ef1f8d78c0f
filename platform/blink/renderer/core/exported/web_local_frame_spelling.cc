// The spelling of a frame's editable text, for the embedder.

#include "blink/public/web/web_local_frame.h"
#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/editing/spell_checker.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"

namespace blink {

// A frame may have no spell checker; a client passed in then is dropped here, not kept for later.
void WebLocalFrame::SetTextCheckClient(WebTextCheckClient* client) {
  if (SpellChecker* spelling = frame_->GetSpellChecker()) spelling->SetClient(client);
}

WebTextCheckClient* WebLocalFrame::GetTextCheckClient() const {
  SpellChecker* spelling = frame_->GetSpellChecker();
  return spelling ? spelling->client() : nullptr;
}

// The selection is looked up inside the focused element, so a missing document, focus or spell
// checker gives an empty string.
std::u16string WebLocalFrame::MisspelledWordAtSelection() {
  Document* document = frame_->GetDocument();
  Element* focused = document ? document->FocusedElement() : nullptr;
  SpellChecker* spelling = frame_->GetSpellChecker();
  return focused && spelling ? spelling->MisspelledWordAtSelection(*focused)
                             : std::u16string();
}

// Needs the same three things as MisspelledWordAtSelection; if one is missing, the && chain stops
// before the call and the result is false.
bool WebLocalFrame::SelectMisspelledWord() {
  Document* document = frame_->GetDocument();
  Element* focused = document ? document->FocusedElement() : nullptr;
  SpellChecker* spelling = frame_->GetSpellChecker();
  return focused && spelling && spelling->SelectMisspelledWordAtSelection(*focused);
}

void WebLocalFrame::SetAutofillClient(WebAutofillClient* client) {
  frame_->SetAutofillClient(client);
}

// Gives an empty WebFormControlElement when nothing is focused or when the focused element is
// neither an input nor a textarea.
WebFormControlElement WebLocalFrame::FocusedFormControl() const {
  Document* document = frame_->GetDocument();
  Element* focused = document ? document->FocusedElement() : nullptr;
  if (!focused || !(focused->HasTagName("input") || focused->HasTagName("textarea")))
    return WebFormControlElement();
  // The tag test above is what makes this cast valid, so a tag added there must belong to an
  // HTMLFormControlElement.
  return WebFormControlElement(static_cast<HTMLFormControlElement*>(focused));
}

bool WebLocalFrame::HasTransientUserActivation() const {
  return frame_->HasTransientUserActivation();
}

}  // namespace blink
