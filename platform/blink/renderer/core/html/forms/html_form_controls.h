#ifndef BLINK_RENDERER_CORE_HTML_FORMS_HTML_FORM_CONTROLS_H_
#define BLINK_RENDERER_CORE_HTML_FORMS_HTML_FORM_CONTROLS_H_

#include <cstdlib>
#include <optional>
#include <string>

#include "blink/renderer/core/fileapi/file.h"
#include "blink/renderer/core/html/html_element.h"

namespace blink {

class HTMLOptionElement;
class ValidityState;

class HTMLFormElement final : public HTMLElement {
 public:
  explicit HTMLFormElement(Document& document)
      : HTMLElement(document, "form") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  // The listed controls whose form owner is this form, in tree order.
  scoped_refptr<HTMLCollection> elements();
  unsigned length();
  // submit(): no submit event, no validation.
  void submit();
  bool checkValidity();
  bool reportValidity();
  // requestSubmit(): fires submit (cancelable), then submits.
  void requestSubmit(HTMLElement* submitter, ExceptionState& es);
  void reset();
  // Submission from a button or an implicit submission.
  void SubmitFromControl(HTMLElement* submitter);
  std::string action() const;
  void setAction(const std::string& v) { SetAttributeInternal("action", v); }
  std::string method() const;
  void setMethod(const std::string& v) { SetAttributeInternal("method", v); }

 private:
  bool in_submit_ = false;
};

// What input, textarea, select and button share.
class HTMLFormControlElement : public HTMLElement {
 public:
  bool IsFormControlOrOption() const override { return true; }
  bool IsDisabledFormControl() const override;
  bool IsFocusable() const override;
  HTMLFormElement* form() const { return FormOwner(); }
  std::string name() const;
  // Restores the control's default state (form.reset()).
  virtual void Reset() {}

  // Constraint validation (validity_state.cc).
  bool willValidate() const;
  scoped_refptr<ValidityState> validity();
  std::string validationMessage() const;
  // Fires invalid (cancelable) when invalid; reportValidity also shows
  // the message at the control unless a listener cancelled it.
  bool checkValidity();
  bool reportValidity();
  void setCustomValidity(const std::string& message) {
    custom_validity_ = message;
    SetNeedsStyleRecalc();
  }
  const std::string& CustomValidity() const { return custom_validity_; }
  // Whether the value is the user's typing (length limits judge only
  // that, as browsers do).
  bool ValueEditedByUser() const { return value_edited_by_user_; }

  // Text controls (inputs of text types, textareas): the caret and the
  // selection, as UTF-8 byte offsets into the value (start <= end, on
  // character boundaries); the caret is at the end unless backward.
  virtual bool IsTextControl() const { return false; }
  virtual std::string TextControlValue() const { return std::string(); }
  size_t SelectionStartOffset() const;
  size_t SelectionEndOffset() const;
  bool SelectionIsBackward() const { return selection_backward_; }
  void SetSelectionOffsets(size_t start, size_t end, bool backward = false);

  // The same for scripts, in UTF-16 code units; null for controls that
  // are not text controls (and setting throws there).
  std::optional<uint32_t> selectionStart() const;
  void setSelectionStart(std::optional<uint32_t> start, ExceptionState& es);
  std::optional<uint32_t> selectionEnd() const;
  void setSelectionEnd(std::optional<uint32_t> end, ExceptionState& es);
  std::optional<std::string> selectionDirection() const;
  void setSelectionDirection(const std::optional<std::string>& direction,
                             ExceptionState& es);
  void setSelectionRange(uint32_t start, uint32_t end,
                         const std::optional<std::string>& direction,
                         ExceptionState& es);
  void select();

  // An edit of the user's (typing, deleting) that the page did not refuse:
  // the new value, the caret, and the input event saying what it was.
  void ApplyUserEdit(const std::string& value, size_t caret,
                     const std::string& input_type,
                     const std::optional<std::string>& data,
                     bool is_composing = false);
  // The user's edits are committed (focus left, Enter): change fires when
  // there were some since the last time.
  void CommitUserEdits();
  // While one lives, edits come from a chosen suggestion, not typing.
  class AutofillScope {
   public:
    AutofillScope() { ++depth_; }
    ~AutofillScope() { --depth_; }
    static bool active() { return depth_ > 0; }

   private:
    static inline thread_local int depth_ = 0;
  };

 protected:
  using HTMLElement::HTMLElement;
  void DispatchInputEvent(
      const std::string& input_type,
      const std::optional<std::string>& data = std::nullopt,
      bool is_composing = false);
  void DispatchInputAndChange();
  // The caret goes to the end of a value a script or a reset set.
  void CaretToEnd();
  // Sets the value as the user's, with no event.
  virtual void SetValueForUser(const std::string& value) {}
  // A script set the value: it is no longer the user's typing.
  void ValueSetByScript() { value_edited_by_user_ = false; }

 private:
  bool edited_ = false;
  bool value_edited_by_user_ = false;
  std::string custom_validity_;
  void SetSelectionFromScript(uint32_t start, uint32_t end, bool backward);
  size_t selection_start_ = 0;
  size_t selection_end_ = 0;
  bool selection_backward_ = false;
};

class HTMLInputElement final : public HTMLFormControlElement {
 public:
  explicit HTMLInputElement(Document& document)
      : HTMLFormControlElement(document, "input") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  std::string type() const;
  void setType(const std::string& type) { SetAttributeInternal("type", type); }
  std::string value() const;
  void setValue(const std::string& value, ExceptionState& es);
  std::string defaultValue() const;
  void setDefaultValue(const std::string& value) {
    SetAttributeInternal("value", value);
  }
  bool checked() const { return checked_; }
  void setChecked(bool checked);
  bool defaultChecked() const { return FastHasAttribute("checked"); }
  bool IsChecked() const override;
  bool IsCheckable() const;
  bool IsTextField() const;
  bool IsTextControl() const override { return IsTextField(); }
  std::string TextControlValue() const override { return value(); }
  bool indeterminate() const { return indeterminate_; }
  void setIndeterminate(bool v) {
    indeterminate_ = v;
    SetNeedsStyleRecalc();
  }
  // Typing from the input layer: sets the value as the user's and fires
  // input (not change).
  void SetValueFromUser(const std::string& value);
  void Reset() override;
  // The maxlength attribute, -1 when absent or invalid.
  int MaxLength() const;
  // Range and number inputs: min and max (NaN when a number input has
  // none) and step (0 for "any") as the attributes give them.
  void StepLimits(double* min, double* max, double* step) const;
  // The user moved the value of a range or number input by `steps`
  // steps (arrow keys, step buttons): input and change fire when it
  // changed. Returns whether it did.
  bool StepFromUser(int steps);
  // A range's thumb dragged to `value`: input fires when the value
  // changed; change fires when the drag ends (CommitUserEdits()).
  bool SetRangeValueFromUser(double value);

  // File inputs: the chosen files (an empty list until some are).
  FileList* files();
  void setFiles(FileList* files);
  // The user's choice from the file chooser: input and change fire.
  void SetFilesFromUser(scoped_refptr<FileList> files);

  bool HasActivationBehavior() const override { return true; }
  void LegacyPreActivationBehavior() override;
  void LegacyCanceledActivationBehavior() override;
  void ActivationBehavior(Event& event) override;
  void AttributeChanged(const std::string& name, const std::string& ns,
                        const std::optional<std::string>& old_value,
                        const std::optional<std::string>& value) override;

 protected:
  void CloneNonAttributeState(const Element& source) override;
  void SetValueForUser(const std::string& value) override;

 private:
  enum class ValueMode { kValue, kDefault, kDefaultOn, kFilename };
  ValueMode GetValueMode() const;
  std::string Sanitize(const std::string& value) const;
  void UncheckOthersInGroup();

  std::string value_;
  bool dirty_value_ = false;
  bool checked_ = false;
  bool dirty_checked_ = false;
  bool indeterminate_ = false;
  // State saved before activation, restored when the click was cancelled.
  bool saved_checked_ = false;
  bool saved_indeterminate_ = false;
  HTMLInputElement* saved_radio_ = nullptr;
  scoped_refptr<FileList> files_;
};

class HTMLTextAreaElement final : public HTMLFormControlElement {
 public:
  explicit HTMLTextAreaElement(Document& document)
      : HTMLFormControlElement(document, "textarea") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string type() const { return "textarea"; }
  std::string value() const;
  void setValue(const std::string& value);
  std::string defaultValue() const { return DescendantTextContent(); }
  void setDefaultValue(const std::string& value) { setTextContent(value); }
  unsigned textLength() const;
  void SetValueFromUser(const std::string& value);
  bool IsTextControl() const override { return true; }
  std::string TextControlValue() const override { return value(); }
  void Reset() override;
  int MaxLength() const;

 protected:
  void CloneNonAttributeState(const Element& source) override;
  void SetValueForUser(const std::string& value) override;

 private:
  std::string value_;
  bool dirty_value_ = false;
};

class HTMLButtonElement final : public HTMLFormControlElement {
 public:
  explicit HTMLButtonElement(Document& document)
      : HTMLFormControlElement(document, "button") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string type() const;
  void setType(const std::string& type) { SetAttributeInternal("type", type); }
  std::string value() const;
  bool HasActivationBehavior() const override { return true; }
  void ActivationBehavior(Event& event) override;
};

class HTMLSelectElement final : public HTMLFormControlElement {
 public:
  explicit HTMLSelectElement(Document& document)
      : HTMLFormControlElement(document, "select") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string type() const {
    return multiple() ? "select-multiple" : "select-one";
  }
  bool multiple() const { return FastHasAttribute("multiple"); }
  scoped_refptr<HTMLCollection> options();
  unsigned length() const;
  HTMLOptionElement* item(unsigned index) const;
  int selectedIndex() const;
  void setSelectedIndex(int index);
  void remove() { Node::remove(); }
  void remove(int32_t index);
  std::string value() const;
  void setValue(const std::string& value);
  // Selects `option` (deselecting others for single selects).
  void SelectOption(HTMLOptionElement* option, bool from_user = false);
  // Whether it shows its options in its box (multiple, or size > 1)
  // rather than in a list it opens.
  bool IsListBox() const {
    const std::string* size = FastGetAttribute("size");
    return multiple() || (size && std::atoi(size->c_str()) > 1);
  }
  // The user changed which options are selected: restyle, input, change.
  void ChooseFromUser() {
    SetNeedsStyleRecalc();
    DispatchInputAndChange();
  }
  // The "selectedness setting algorithm".
  void ResetSelectedness();
  void Reset() override;
  std::vector<HTMLOptionElement*> Options() const;

 protected:
  void ChildrenChanged() override;
};

// Tells the autofill client of the document that the options of the
// datalist holding `changed` (or being it) changed, when the focused field
// lists that datalist.
void NotifyDataListOptionsChanged(Element& changed);

class HTMLOptionElement final : public HTMLElement {
 public:
  explicit HTMLOptionElement(Document& document)
      : HTMLElement(document, "option") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  bool IsFormControlOrOption() const override { return true; }
  bool IsDisabledFormControl() const override;
  bool IsChecked() const override { return selected_; }
  std::string value() const;
  void setValue(const std::string& v) { SetAttributeInternal("value", v); }
  std::string text() const;
  void setText(const std::string& t) { setTextContent(t); }
  std::string label() const;
  void setLabel(const std::string& v) { SetAttributeInternal("label", v); }
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  bool defaultSelected() const { return FastHasAttribute("selected"); }
  int index() const;
  HTMLSelectElement* OwnerSelect() const;
  HTMLFormElement* form() const;
  void SetSelectedState(bool selected) { selected_ = selected; }
  void SetDirty(bool dirty) { dirty_ = dirty; }
  bool dirty() const { return dirty_; }
  void AttributeChanged(const std::string& name, const std::string& ns,
                        const std::optional<std::string>& old_value,
                        const std::optional<std::string>& value) override;

 private:
  bool selected_ = false;
  bool dirty_ = false;
};

// <progress>: its numbers are its attributes, read as the painter reads
// them.
class HTMLProgressElement final : public HTMLElement {
 public:
  explicit HTMLProgressElement(Document& document)
      : HTMLElement(document, "progress") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  double value() const;
  void setValue(double value);
  double max() const;
  void setMax(double max);
  // value / max, or -1 while there is no value (indeterminate).
  double position() const;
};

class HTMLMeterElement final : public HTMLElement {
 public:
  explicit HTMLMeterElement(Document& document)
      : HTMLElement(document, "meter") {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  double value() const;
  void setValue(double v) { SetNumber("value", v); }
  double min() const;
  void setMin(double v) { SetNumber("min", v); }
  double max() const;
  void setMax(double v) { SetNumber("max", v); }
  double low() const;
  void setLow(double v) { SetNumber("low", v); }
  double high() const;
  void setHigh(double v) { SetNumber("high", v); }
  double optimum() const;
  void setOptimum(double v) { SetNumber("optimum", v); }

 private:
  void SetNumber(const char* name, double v);
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_FORMS_HTML_FORM_CONTROLS_H_
