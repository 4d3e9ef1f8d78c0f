#ifndef BLINK_PUBLIC_WEB_WEB_AUTOFILL_CLIENT_H_
#define BLINK_PUBLIC_WEB_WEB_AUTOFILL_CLIENT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"

namespace blink {

class HTMLFormControlElement;

// A form control of a frame's document, for the embedder's autofill.
// Copies keep the element alive; a null one stands for none.
class WebFormControlElement {
 public:
  WebFormControlElement();
  explicit WebFormControlElement(HTMLFormControlElement* element);
  WebFormControlElement(const WebFormControlElement&);
  WebFormControlElement& operator=(const WebFormControlElement&);
  ~WebFormControlElement();

  bool IsNull() const { return !element_; }
  bool IsInput() const;
  // An input of a text kind (text, search, email, url, tel...).
  bool IsTextField() const;
  bool IsEnabled() const;
  bool IsReadOnly() const;
  bool Focused() const;
  bool IsConnected() const;
  // The engine shows no previews: always empty.
  std::u16string SuggestedValue() const { return std::u16string(); }
  std::u16string EditingValue() const;
  // In UTF-16 code units of the value.
  uint32_t SelectionStart() const;
  uint32_t SelectionEnd() const;
  // The values and labels of the input's datalist options that suggest
  // for its value, in order (a label equal to its value is empty).
  void FilteredDataListOptions(std::vector<std::u16string>* values,
                               std::vector<std::u16string>* labels) const;
  // The border box in the frame's viewport (x, y, width, height).
  void BoundsInViewport(float* x, float* y, float* width, float* height) const;
  // The value chosen from a suggestion, as the user's input.
  void SetAutofillValue(const std::u16string& value);
  bool operator==(const WebFormControlElement& other) const {
    return element_ == other.element_;
  }

 private:
  scoped_refptr<HTMLFormControlElement> element_;
};

// Who offers suggestions for a frame's text fields.
class WebAutofillClient {
 public:
  virtual ~WebAutofillClient() = default;
  virtual void TextFieldDidEndEditing(const WebFormControlElement& input) {}
  // A user's edit of the field's value.
  virtual void TextFieldDidChange(const WebFormControlElement& control) {}
  // `key_code` is the key's Windows key code.
  virtual void TextFieldDidReceiveKeyDown(const WebFormControlElement& input,
                                          int key_code) {}
  // The user opened the input's datalist (its picker indicator).
  virtual void OpenTextDataListChooser(const WebFormControlElement& input) {}
  virtual void DataListOptionsChanged(const WebFormControlElement& input) {}
  // The focus went to another element (or none).
  virtual void FocusedElementChanged() {}
  // A focus change (or a click that left the focus where it was) is over.
  virtual void DidCompleteFocusChangeInFrame() {}
  // A left mouse press; `on_focused_node` when it hit the focused element.
  virtual void DidReceiveLeftMouseDownOrGestureTapInNode(bool on_focused_node) {}
  virtual void DidChangeScrollOffset() {}
};

}  // namespace blink

#endif  // BLINK_PUBLIC_WEB_WEB_AUTOFILL_CLIENT_H_
