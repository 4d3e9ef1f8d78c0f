// Form controls as the embedder's autofill sees them.

#include <algorithm>

#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "blink/public/web/web_autofill_client.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/geometry/dom_rect.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"

namespace blink {

namespace {

// Turns a byte offset into UTF-8 text into an offset in UTF-16 units by converting the text before
// it and counting. For "h\xC3\xA9", byte offset 3 gives 2; a character of four bytes counts as 2
// units. An offset past the end gives the length of the whole text.
size_t Utf16Length(const std::string& utf8, size_t bytes) {
  return base::UTF8ToUTF16(utf8.substr(0, std::min(bytes, utf8.size()))).size();
}

}  // namespace

WebFormControlElement::WebFormControlElement() = default;
WebFormControlElement::WebFormControlElement(HTMLFormControlElement* element)
    : element_(element) {}
WebFormControlElement::WebFormControlElement(const WebFormControlElement&) = default;
WebFormControlElement& WebFormControlElement::operator=(const WebFormControlElement&) =
    default;
WebFormControlElement::~WebFormControlElement() = default;

bool WebFormControlElement::IsInput() const {
  return element_ && element_->HasTagName("input");
}

// The cast is valid only because IsInput has checked the tag; it also rules out a null element.
bool WebFormControlElement::IsTextField() const {
  return IsInput() && static_cast<HTMLInputElement&>(*element_).IsTextField();
}

bool WebFormControlElement::IsEnabled() const {
  return element_ && !element_->IsDisabledFormControl();
}

// The attribute's presence decides, not its value: readonly="false" still makes the control
// read-only.
bool WebFormControlElement::IsReadOnly() const {
  return element_ && element_->FastHasAttribute("readonly");
}

bool WebFormControlElement::Focused() const {
  return element_ && element_->IsFocused();
}

bool WebFormControlElement::IsConnected() const {
  return element_ && element_->isConnected();
}

std::u16string WebFormControlElement::EditingValue() const {
  return element_ ? base::UTF8ToUTF16(element_->TextControlValue()) : std::u16string();
}

// Counted in the units of EditingValue, so the result can index that string directly, which the
// element's own byte offset could not.
uint32_t WebFormControlElement::SelectionStart() const {
  if (!element_) return 0;
  return static_cast<uint32_t>(
      Utf16Length(element_->TextControlValue(), element_->SelectionStartOffset()));
}

uint32_t WebFormControlElement::SelectionEnd() const {
  if (!element_) return 0;
  return static_cast<uint32_t>(
      Utf16Length(element_->TextControlValue(), element_->SelectionEndOffset()));
}

// Appends to both vectors without clearing them, one entry in each per option, so equal indexes
// belong together. Without an input, a list attribute or a matching datalist, nothing is added.
void WebFormControlElement::FilteredDataListOptions(
    std::vector<std::u16string>* values, std::vector<std::u16string>* labels) const {
  if (!IsInput()) return;
  const std::string* list = element_->FastGetAttribute("list");
  if (!list || list->empty()) return;
  Element* datalist = element_->GetDocument().getElementById(*list);
  if (!datalist || !datalist->HasTagName("datalist")) return;
  // Options whose value or label holds what is typed, ignoring case.
  const std::string typed = base::ToLowerASCII(element_->TextControlValue());
  // Walks the whole subtree, so options nested inside other elements of the datalist are found
  // too, in document order.
  for (Node* node = datalist->firstChild(); node; node = node->NextInPreOrder(datalist)) {
    if (!node->IsElementNode() || !static_cast<Element*>(node)->HasTagName("option"))
      continue;
    auto* option = static_cast<HTMLOptionElement*>(node);
    if (option->IsDisabledFormControl()) continue;
    const std::string value = option->value();
    if (value.empty()) continue;
    const std::string label = option->label();
    // Typing "uni" keeps an option with value "us" and label "United States", since a match in
    // either is enough. With nothing typed, each enabled option that has a value is kept. Case is
    // folded for ASCII letters only.
    if (!typed.empty() && base::ToLowerASCII(value).find(typed) == std::string::npos &&
        base::ToLowerASCII(label).find(typed) == std::string::npos)
      continue;
    values->push_back(base::UTF8ToUTF16(value));
    // A label that only repeats the value is passed as an empty string, which keeps the two
    // vectors the same length.
    labels->push_back(label == value ? std::u16string() : base::UTF8ToUTF16(label));
  }
}

void WebFormControlElement::BoundsInViewport(float* x, float* y, float* width,
                                             float* height) const {
  *x = *y = *width = *height = 0;
  // The outputs are already zero here, so a null or disconnected element reports an empty
  // rectangle.
  if (!element_ || !element_->isConnected()) return;
  scoped_refptr<DOMRect> rect = element_->getBoundingClientRect();
  *x = static_cast<float>(rect->x());
  *y = static_cast<float>(rect->y());
  *width = static_cast<float>(rect->width());
  *height = static_cast<float>(rect->height());
}

void WebFormControlElement::SetAutofillValue(const std::u16string& value) {
  if (!IsInput() || !element_->isConnected()) return;
  auto& input = static_cast<HTMLInputElement&>(*element_);
  // As the user's replacement of the value: input and change events
  // follow, and the autofill client is not told of it as of an edit.
  const std::string text = base::UTF16ToUTF8(value);
  // Lives until the function returns, so it covers the commit as well as the edit. Narrowing it
  // would leave CommitUserEdits outside the scope.
  HTMLFormControlElement::AutofillScope autofilling;
  input.ApplyUserEdit(text, text.size(), "insertReplacementText", text);
  input.CommitUserEdits();
}

}  // namespace blink
