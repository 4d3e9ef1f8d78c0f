/*
 * Implements the behaviour of form elements: submitting and resetting, values and checkedness,
 * text selection, select lists, progress and meter. Most controls keep a current state beside the
 * default held in their attributes, and a dirty flag decides which one counts; Reset clears the
 * flag. Changes by script fire no events, while the paths for user actions end in input or change
 * events. Those events run page code, so methods that go on afterwards hold a reference to
 * themselves and check again whether they are connected. Selection offsets are stored as UTF-8
 * bytes and shown to script in UTF-16 units.
 */
#include "blink/public/web/web_autofill_client.h"
#include "blink/renderer/core/editing/spell_checker.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"

#include "blink/renderer/core/html/forms/date_time_values.h"

#include <glib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "blink/renderer/core/dom/character_data.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/fileapi/file.h"
#include "blink/renderer/core/html/forms/form_data.h"

namespace blink {

namespace {

// Fieldset, object and output belong to the list though they submit nothing; ConstructEntryList
// skips them itself.
bool IsListedElement(const Element& e) {
  return e.HasTagName("input") || e.HasTagName("button") ||
         e.HasTagName("select") || e.HasTagName("textarea") ||
         e.HasTagName("fieldset") || e.HasTagName("object") ||
         e.HasTagName("output");
}

void FireSimpleEvent(EventTarget& target, const char* type, bool bubbles,
                     bool cancelable) {
  scoped_refptr<Event> event = Event::Create(type, bubbles, cancelable);
  target.DispatchEvent(*event);
}

}  // namespace

// --- form ------------------------------------------------------------------------

scoped_refptr<HTMLCollection> HTMLFormElement::elements() {
  // Controls can be outside the form (form="id"): the collection walks the
  // whole tree the form is in.
  HTMLFormElement* form = this;
  return HTMLCollection::Create(
      static_cast<ContainerNode&>(TreeRoot()),
      HTMLCollection::Scope::kDescendants,
      [form](const Element& e) {
        // The order matters: the tag and type checks must pass before the element may be cast.
        // Image inputs are left out, which is why ConstructEntryList treats an image submitter
        // separately.
        return IsListedElement(e) && e.IsHTMLElement() &&
               static_cast<const HTMLElement&>(e).FormOwner() == form &&
               !(e.HasTagName("input") &&
                 static_cast<const HTMLInputElement&>(e).type() == "image");
      },
      "\x01form-elements");
}

unsigned HTMLFormElement::length() {
  return elements()->length();
}

std::string HTMLFormElement::action() const {
  const std::string* v = FastGetAttribute("action");
  // A missing and an empty action both mean the document's own URL.
  if (!v || v->empty())
    return GetDocument().URL();
  GURL url = GetDocument().CompleteURL(*v);
  // Text that can't be resolved to a valid URL is given back as written.
  return url.is_valid() ? url.spec() : *v;
}

std::string HTMLFormElement::method() const {
  // Unknown methods count as GET, like a missing one.
  const std::string* v = FastGetAttribute("method");
  if (v && EqualIgnoringAsciiCase(*v, "post"))
    return "post";
  if (v && EqualIgnoringAsciiCase(*v, "dialog"))
    return "dialog";
  return "get";
}

// The direct way to submit: no validation, no submit event and no submitter. SubmitFromControl is
// the path that has all three.
void HTMLFormElement::submit() {
  // While a submission is being handed over, further calls do nothing, which stops a listener that
  // submits again from recursing.
  if (in_submit_ || !isConnected())
    return;
  in_submit_ = true;
  if (DocumentClient* client = GetDocument().client())
    client->FormSubmitted(*this, nullptr);
  in_submit_ = false;
}

// Validates, fires a cancelable submit event, and hands the form to the client if no listener
// cancelled it. Buttons and requestSubmit both come through here. A null submitter is allowed.
void HTMLFormElement::SubmitFromControl(HTMLElement* submitter) {
  if (in_submit_ || !isConnected())
    return;
  // Listeners may drop the last outside reference to the form, and in_submit_ is still written
  // after they have run.
  scoped_refptr<HTMLFormElement> protect(this);
  // Interactive validation: an invalid control is shown and nothing is
  // sent, unless the form or its submitter says not to validate.
  const bool validate =
      !FastHasAttribute("novalidate") &&
      !(submitter && submitter->FastHasAttribute("formnovalidate"));
  if (validate && !reportValidity())
    return;
  // Set only after validation has passed, so the early return above can't leave it on.
  in_submit_ = true;
  scoped_refptr<Event> event =
      SubmitEvent::Create("submit", EventInit{true, true, false},
                          scoped_refptr<HTMLElement>(submitter));
  event->SetTrusted(true);
  bool proceed = DispatchEvent(*event);
  // A submit listener can take the form out of the document, and then nothing is sent.
  if (proceed && isConnected()) {
    if (DocumentClient* client = GetDocument().client())
      client->FormSubmitted(*this, submitter);
  }
  // Reached whether or not the event was cancelled; otherwise the form could never be submitted
  // again.
  in_submit_ = false;
}

// Unlike submit(), this validates and fires the submit event as a click on a button would. Without
// a submitter the checks are skipped.
void HTMLFormElement::requestSubmit(HTMLElement* submitter,
                                    ExceptionState& es) {
  if (submitter) {
    bool is_submit_button =
        (submitter->HasTagName("button") &&
         static_cast<HTMLButtonElement*>(submitter)->type() == "submit") ||
        (submitter->HasTagName("input") &&
         (static_cast<HTMLInputElement*>(submitter)->type() == "submit" ||
          static_cast<HTMLInputElement*>(submitter)->type() == "image"));
    if (!is_submit_button) {
      es.ThrowTypeError("The specified element is not a submit button.");
      return;
    }
    // A button of another form must not lend its overrides, such as formaction, to this one.
    if (submitter->FormOwner() != this) {
      es.ThrowDOMException(DOMExceptionCode::kNotFoundError,
                           "The specified element is not owned by this form "
                           "element.");
      return;
    }
  }
  SubmitFromControl(submitter);
}

// Fires a cancelable reset event and then puts the controls back to the defaults in their
// attributes.
void HTMLFormElement::reset() {
  scoped_refptr<HTMLFormElement> protect(this);
  scoped_refptr<Event> event = Event::Create("reset", true, true);
  if (!DispatchEvent(*event))
    return;
  // Collected after the event, so controls that a listener added or removed are taken into
  // account.
  scoped_refptr<HTMLCollection> controls = elements();
  for (unsigned i = 0; i < controls->length(); ++i) {
    Element* e = controls->item(i);
    if (e->HasTagName("input") || e->HasTagName("textarea") ||
        e->HasTagName("select"))
      static_cast<HTMLFormControlElement*>(e)->Reset();
  }
}

// --- shared control behaviour ------------------------------------------------------

bool HTMLFormControlElement::IsDisabledFormControl() const {
  if (FastHasAttribute("disabled"))
    return true;
  // A disabled fieldset disables its descendants, except those in its
  // first legend.
  for (Element* e = parentElement(); e; e = e->parentElement()) {
    // An enclosing fieldset only matters when it is disabled. The walk goes on past one that
    // exempts the control, as a fieldset further out may still disable it.
    if (e->HasTagName("fieldset") && e->FastHasAttribute("disabled")) {
      Element* legend = nullptr;
      for (Node* c = e->firstChild(); c; c = c->nextSibling()) {
        // Only a direct child counts, and only the first legend; a control in a second legend is
        // disabled with the rest.
        if (c->IsElementNode() &&
            static_cast<Element*>(c)->HasTagName("legend")) {
          legend = static_cast<Element*>(c);
          break;
        }
      }
      if (!legend || !legend->contains(this))
        return true;
    }
  }
  return false;
}

// Needs a connected, enabled control. The raw type attribute is compared without regard to case,
// so "HIDDEN" is excluded as well.
bool HTMLFormControlElement::IsFocusable() const {
  return isConnected() && !IsDisabledFormControl() &&
         !(HasTagName("input") && FastGetAttribute("type") &&
           EqualIgnoringAsciiCase(*FastGetAttribute("type"), "hidden"));
}

std::string HTMLFormControlElement::name() const {
  const std::string* v = FastGetAttribute("name");
  return v ? *v : std::string();
}

// Fires a trusted input event and then tells the spell checker about the edit. The order lets
// listeners change the value first, so that the checker sees the final text.
void HTMLFormControlElement::DispatchInputEvent(
    const std::string& input_type, const std::optional<std::string>& data,
    bool is_composing) {
  // The object is used again after listeners have run, and they may have released it.
  scoped_refptr<HTMLFormControlElement> protect(this);
  InputEventInit init;
  init.bubbles = true;
  init.composed = true;
  init.is_composing = is_composing;
  init.input_type = input_type;
  init.data = data;
  scoped_refptr<InputEvent> input = InputEvent::Create("input", init);
  input->SetTrusted(true);
  DispatchEvent(*input);
  if (DocumentClient* client = GetDocument().client()) {
    if (SpellChecker* spelling = client->GetSpellChecker())
      spelling->ElementEdited(*this);
  }
}

// Applies one edit of the user: stores the text, places the caret, fires input and tells autofill.
// The change event is not fired here; it waits for CommitUserEdits.
void HTMLFormControlElement::ApplyUserEdit(
    const std::string& value, size_t caret, const std::string& input_type,
    const std::optional<std::string>& data, bool is_composing) {
  scoped_refptr<HTMLFormControlElement> protect(this);
  // The text goes in before the caret, because offsets are clamped to the current text. Going from
  // "ab" to "abc" with caret 3, the reverse order would leave the caret at 2.
  SetValueForUser(value);
  SetSelectionOffsets(caret, caret);
  // Remembers that a change event is owed.
  edited_ = true;
  value_edited_by_user_ = true;
  DispatchInputEvent(input_type, data, is_composing);
  // While an AutofillScope is active autofill isn't told of the edit. Connection is checked only
  // now because the input listeners may have removed the control.
  if (!AutofillScope::active() && isConnected()) {
    if (DocumentClient* client = GetDocument().client()) {
      if (WebAutofillClient* autofill = client->GetAutofillClient())
        autofill->TextFieldDidChange(WebFormControlElement(this));
    }
  }
}

// Fires one change event for all edits since the last commit, and none if there were none.
void HTMLFormControlElement::CommitUserEdits() {
  if (!edited_)
    return;
  // Cleared first, so a change listener that leads back here doesn't fire the event twice.
  edited_ = false;
  FireSimpleEvent(*this, "change", true, false);
}

// For actions that are complete in one step, such as ticking a box or choosing an option: both
// events follow at once, with an empty input type.
void HTMLFormControlElement::DispatchInputAndChange() {
  scoped_refptr<HTMLFormControlElement> protect(this);
  DispatchInputEvent("");
  FireSimpleEvent(*this, "change", true, false);
}

// --- text selection ----------------------------------------------------------------

namespace {

// `offset` clamped to `text` and moved back onto a character boundary.
size_t OnCharacter(const std::string& text, size_t offset) {
  // An offset beyond the end becomes the end, which needs no further move.
  offset = std::min(offset, text.size());
  // Bytes of the form 10xxxxxx continue a UTF-8 character. In "é", which has two bytes, offset 1
  // moves back to 0 while 2 stays.
  while (offset > 0 && offset < text.size() &&
         (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
    --offset;
  return offset;
}

}  // namespace

// Adjusted on each read, because the value can change without the stored offsets; Reset, for one,
// clears the text and leaves them alone.
size_t HTMLFormControlElement::SelectionStartOffset() const {
  return OnCharacter(TextControlValue(), selection_start_);
}

size_t HTMLFormControlElement::SelectionEndOffset() const {
  // After the value has shrunk the end could fall before the start, so it is never reported below
  // it.
  std::string value = TextControlValue();
  return std::max(OnCharacter(value, selection_end_),
                  OnCharacter(value, selection_start_));
}

// Takes UTF-8 byte offsets in either order and moves them onto character boundaries of the current
// text. Script offsets must be converted first, as SetSelectionFromScript does.
void HTMLFormControlElement::SetSelectionOffsets(size_t start, size_t end,
                                                 bool backward) {
  std::string value = TextControlValue();
  start = OnCharacter(value, start);
  end = OnCharacter(value, end);
  if (start > end) std::swap(start, end);
  if (start == selection_start_ && end == selection_end_ &&
      backward == selection_backward_)
    return;
  selection_start_ = start;
  selection_end_ = end;
  // A mere caret has no direction, so it is stored as not backward.
  selection_backward_ = backward && start != end;
  // The painter shows the caret and the selection.
  SetNeedsStyleRecalc();
}

void HTMLFormControlElement::CaretToEnd() {
  size_t end = TextControlValue().size();
  SetSelectionOffsets(end, end);
}

// Script counts in UTF-16 units: with "aé" and a stored offset of 3 bytes, the answer is 2.
// Controls without text selection give null.
std::optional<uint32_t> HTMLFormControlElement::selectionStart() const {
  if (!IsTextControl()) return std::nullopt;
  return static_cast<uint32_t>(
      Utf16Length(TextControlValue().substr(0, SelectionStartOffset())));
}

std::optional<uint32_t> HTMLFormControlElement::selectionEnd() const {
  if (!IsTextControl()) return std::nullopt;
  return static_cast<uint32_t>(
      Utf16Length(TextControlValue().substr(0, SelectionEndOffset())));
}

// Knows only two answers; a caret or a selection without a stated direction reads as "forward".
std::optional<std::string> HTMLFormControlElement::selectionDirection() const {
  if (!IsTextControl()) return std::nullopt;
  return std::string(selection_backward_ ? "backward" : "forward");
}

namespace {

// When this returns false the exception is already set, and the caller has to return without
// touching the selection.
bool CheckTextControl(const HTMLFormControlElement& control,
                      ExceptionState& es) {
  if (control.IsTextControl()) return true;
  es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                       "The input element's type does not support "
                       "selection.");
  return false;
}

}  // namespace

// Limits the end to the text and then the start to the end, so with four characters the pair 5, 2
// becomes a caret at 2. The start is cut back here and never swapped with the end.
void HTMLFormControlElement::SetSelectionFromScript(uint32_t start,
                                                    uint32_t end,
                                                    bool backward) {
  std::string value = TextControlValue();
  size_t length = Utf16Length(value);
  size_t e = std::min<size_t>(end, length);
  size_t s = std::min<size_t>(start, e);
  SetSelectionOffsets(Utf8OffsetOfUtf16(value, s), Utf8OffsetOfUtf16(value, e),
                      backward);
}

void HTMLFormControlElement::setSelectionStart(std::optional<uint32_t> start,
                                               ExceptionState& es) {
  if (!CheckTextControl(*this, es)) return;
  uint32_t s = start.value_or(0);
  // A start beyond the end pushes the end along: with 1 to 3 selected, setting the start to 5 asks
  // for 5 to 5, which is then clamped to the text. Null counts as 0.
  uint32_t e = std::max(s, selectionEnd().value_or(0));
  SetSelectionFromScript(s, e, selection_backward_);
}

void HTMLFormControlElement::setSelectionEnd(std::optional<uint32_t> end,
                                             ExceptionState& es) {
  if (!CheckTextControl(*this, es)) return;
  uint32_t e = end.value_or(0);
  // The mirror case: with 2 to 4 selected, setting the end to 1 pulls the start back to 1.
  SetSelectionFromScript(std::min(selectionStart().value_or(0), e), e,
                         selection_backward_);
}

void HTMLFormControlElement::setSelectionDirection(
    const std::optional<std::string>& direction, ExceptionState& es) {
  if (!CheckTextControl(*this, es)) return;
  // The stored offsets are bytes already and need no conversion. Anything but "backward", null
  // included, means forward.
  SetSelectionOffsets(selection_start_, selection_end_,
                      direction && *direction == "backward");
}

void HTMLFormControlElement::setSelectionRange(
    uint32_t start, uint32_t end, const std::optional<std::string>& direction,
    ExceptionState& es) {
  if (!CheckTextControl(*this, es)) return;
  SetSelectionFromScript(start, end, direction && *direction == "backward");
}

// Does nothing on a control without text selection, where the setters above throw.
void HTMLFormControlElement::select() {
  if (!IsTextControl()) return;
  SetSelectionOffsets(0, TextControlValue().size());
}

// --- input -------------------------------------------------------------------------

namespace {

// Kept in lower case, since type() compares them with the lowered attribute. A type not in this
// table is treated as text.
const char* const kInputTypes[] = {
    "button", "checkbox", "color",  "date",     "datetime-local", "email",
    "file",   "hidden",   "image",  "month",    "number",         "password",
    "radio",  "range",    "reset",  "search",   "submit",         "tel",
    "text",   "time",     "url",    "week"};

}  // namespace

// Reads the attribute afresh each time, so a type change takes effect at once for every method
// that branches on it.
std::string HTMLInputElement::type() const {
  const std::string* v = FastGetAttribute("type");
  if (!v)
    return "text";
  std::string lower = AsciiLower(*v);
  for (const char* t : kInputTypes) {
    if (lower == t)
      return lower;
  }
  return "text";
}

bool HTMLInputElement::IsCheckable() const {
  std::string t = type();
  return t == "checkbox" || t == "radio";
}

// Number is included; the date and time types, color and range are not.
bool HTMLInputElement::IsTextField() const {
  std::string t = type();
  return t == "text" || t == "search" || t == "url" || t == "tel" ||
         t == "email" || t == "password" || t == "number";
}

bool HTMLInputElement::IsChecked() const {
  // checked_ can be set on an input of another type, for example by a checked attribute, so the
  // type is tested as well.
  return IsCheckable() && checked_;
}

// Tells where value() comes from: kDefault uses the attribute, kDefaultOn the attribute or "on",
// kFilename the chosen files, and kValue the control's own text. setValue branches on the same
// modes.
HTMLInputElement::ValueMode HTMLInputElement::GetValueMode() const {
  std::string t = type();
  if (t == "hidden" || t == "submit" || t == "image" || t == "reset" ||
      t == "button")
    return ValueMode::kDefault;
  if (t == "checkbox" || t == "radio")
    return ValueMode::kDefaultOn;
  if (t == "file")
    return ValueMode::kFilename;
  return ValueMode::kValue;
}

namespace {

// A valid floating-point number of HTML, read the same in every locale.
std::optional<double> ParseNumber(const std::string& text) {
  // The first character is checked because strtod would also accept leading spaces, a plus sign,
  // "inf" and "nan".
  if (text.empty()) return std::nullopt;
  const char first = text[0];
  if (!(first == '-' || first == '.' || (first >= '0' && first <= '9')))
    return std::nullopt;
  char* end = nullptr;
  double v = g_ascii_strtod(text.c_str(), &end);
  // The whole text has to be used up, so "12px" fails. The finite check turns away "-inf" and
  // overflow such as "1e999".
  if (end != text.c_str() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::string FormatNumber(double v) {
  if (v == 0) v = 0;  // no "-0"
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  // Fifteen digits hide binary rounding: the sum of 0.1 and 0.2 prints as "0.3". The GLib call
  // writes a decimal point in every locale.
  g_ascii_formatd(buffer, sizeof buffer, "%.15g", v);
  return buffer;
}

}  // namespace

// Reports a missing limit as NaN and step="any" as 0, so callers must test for both. Only a range
// has default limits, 0 and 100.
void HTMLInputElement::StepLimits(double* min, double* max,
                                  double* step) const {
  const bool range = type() == "range";
  const std::string t = type();
  // Dates and times: min and max in the type's numbers, steps in its unit.
  const bool date_time = IsDateTimeInputType(t);
  auto attr = [&](const char* name) -> std::optional<double> {
    const std::string* v = FastGetAttribute(name);
    // min and max of a date type are written as dates or times, but its step is a plain number and
    // falls through to ParseNumber.
    if (v && date_time && std::string(name) != "step")
      return ParseDateTimeValue(t, *v);
    return v ? ParseNumber(*v) : std::nullopt;
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  *min = attr("min").value_or(range ? 0 : none);
  *max = attr("max").value_or(range ? 100 : none);
  // Guarantees min <= max for ranges, which Sanitize needs for its clamp.
  if (range && *max < *min) *max = *min;
  const std::string* step_text = FastGetAttribute("step");
  if (step_text && AsciiLower(*step_text) == "any") {
    *step = 0;
  } else {
    // A missing, unreadable, zero or negative step counts as absent and gives 1, or the type's own
    // default for dates and times, which is then scaled to the type's numbers.
    std::optional<double> s = attr("step");
    *step = s && *s > 0 ? *s : 1;
    if (date_time)
      *step = (s && *s > 0 ? *s : DateTimeDefaultStep(t)) * DateTimeStepScale(t);
  }
}

// Moves a number or range by whole steps, downwards for negative counts. Returns true only if the
// value changed, and then input and change have both been fired.
bool HTMLInputElement::StepFromUser(int steps) {
  const std::string t = type();
  if ((t != "range" && t != "number") || IsDisabledFormControl() ||
      FastHasAttribute("readonly")) {
    return false;
  }
  double min, max, step;
  StepLimits(&min, &max, &step);
  // With step="any" a key press still needs some distance to move.
  if (step == 0) step = 1;
  const std::string old = value();
  // An empty field counts from 0.
  double v = ParseNumber(old).value_or(0) + steps * step;
  // NaN means no limit and must not reach the comparison. With max 10, one step of 1 up from 9.5
  // gives 10.5, which is cut to 10.
  if (!std::isnan(min)) v = std::max(v, min);
  if (!std::isnan(max)) v = std::min(v, max);
  std::string next = Sanitize(FormatNumber(v));
  // At a limit the text stays the same, so no events are fired.
  if (next == old) return false;
  SetValueForUser(next);
  CaretToEnd();
  DispatchInputAndChange();
  return true;
}

// For dragging a slider: each move fires input through ApplyUserEdit, and change follows when
// CommitUserEdits runs. StepFromUser fires both at once.
bool HTMLInputElement::SetRangeValueFromUser(double value) {
  if (type() != "range" || IsDisabledFormControl()) return false;
  // Sanitize limits the number and puts it on a step, so small moves within one step end at the
  // comparison below.
  std::string next = Sanitize(FormatNumber(value));
  if (next == this->value()) return false;
  ApplyUserEdit(next, 0, "", std::nullopt);
  return true;
}

// Maps any text to one the type allows, either by trimming it or by replacing it with a default.
// Values are stored only after passing through here, so value() can return most of them as they
// are.
std::string HTMLInputElement::Sanitize(const std::string& value) const {
  std::string t = type();
  if (t == "text" || t == "search" || t == "tel" || t == "password") {
    std::string out;
    for (char c : value) {
      if (c != '\n' && c != '\r')
        out.push_back(c);
    }
    return out;
  }
  // Also trims the ends, after the line breaks are gone, which the plain text types don't do.
  if (t == "url" || t == "email") {
    std::string out;
    for (char c : value) {
      if (c != '\n' && c != '\r')
        out.push_back(c);
    }
    return std::string(StripAsciiWhitespace(out));
  }
  // Accepted text is kept as typed: "1e2" stays "1e2" and isn't rewritten to "100". Anything else
  // becomes empty.
  if (t == "number") return ParseNumber(value) ? value : std::string();
  if (IsDateTimeInputType(t)) return SanitizeDateTimeValue(t, value);
  if (t == "color") {
    // Needs a hash and six hex digits: "#ABCDEF" becomes "#abcdef", while the short form "#abc"
    // turns into black.
    if (value.size() == 7 && value[0] == '#') {
      bool hex = true;
      for (size_t i = 1; i < 7; ++i)
        hex = hex && isxdigit(static_cast<unsigned char>(value[i]));
      if (hex)
        return AsciiLower(value);
    }
    return "#000000";
  }
  if (t == "range") {
    // For a range both limits are real numbers with min <= max, so no NaN check is needed here.
    double min, max, step;
    StepLimits(&min, &max, &step);
    // Not a number: the middle of the range.
    double d = ParseNumber(value).value_or(max < min ? min : (min + max) / 2);
    d = std::clamp(d, min, max);
    if (step > 0) {
      // Onto a step from min, the nearest one, not past max.
      double n = std::round((d - min) / step);
      d = min + n * step;
      // Rounding to the nearest step can overshoot. With min 0, max 10 and step 4, the value 10
      // rounds to step 3, or 12, and falls back to 8, the last step that fits.
      if (d > max) d = min + std::floor((max - min) / step) * step;
    }
    return FormatNumber(d);
  }
  return value;
}

std::string HTMLInputElement::value() const {
  switch (GetValueMode()) {
    case ValueMode::kValue:
      // A range's value follows its min, max and step as they change.
      if (dirty_value_ && type() == "range") return Sanitize(value_);
      // Until the value is set, the control follows its value attribute. A dirty value was
      // sanitized when it was stored.
      return dirty_value_ ? value_ : Sanitize(defaultValue());
    case ValueMode::kDefault:
      return defaultValue();
    case ValueMode::kDefaultOn: {
      // A checkbox without a value attribute submits "on"; an empty attribute gives an empty
      // value.
      const std::string* v = FastGetAttribute("value");
      return v ? *v : "on";
    }
    case ValueMode::kFilename: {
      // The path stays the browser's: pages see a made-up folder.
      FileList* list = files_.get();
      if (!list || !list->length())
        return std::string();
      // Names only the first file, even when several are chosen.
      return "C:\\fakepath\\" + list->item(0)->name();
    }
  }
  return std::string();
}

FileList* HTMLInputElement::files() {
  if (type() != "file")
    return nullptr;
  // Created on first use, so a file input gives script an empty list instead of null, and the same
  // object until it is replaced.
  if (!files_)
    files_ = FileList::Create();
  return files_.get();
}

void HTMLInputElement::setFiles(FileList* files) {
  // Null is ignored and leaves the present files alone.
  if (type() != "file" || !files)
    return;
  files_ = files;
  SetNeedsStyleRecalc();
}

// The user's counterpart of setFiles, which fires no events; this fires input and change.
void HTMLInputElement::SetFilesFromUser(scoped_refptr<FileList> files) {
  if (type() != "file")
    return;
  files_ = std::move(files);
  SetNeedsStyleRecalc();
  DispatchInputAndChange();
}

// The script setter, which fires no events. What is written depends on the mode: the control's own
// value, the attribute or the file list.
void HTMLInputElement::setValue(const std::string& value, ExceptionState& es) {
  ValueSetByScript();
  switch (GetValueMode()) {
    case ValueMode::kValue: {
      // Read before value_ is overwritten, to tell whether the text really changes.
      std::string old = this->value();
      value_ = Sanitize(value);
      dirty_value_ = true;
      // Setting the same text again leaves the caret where it is.
      if (value_ != old) CaretToEnd();
      SetNeedsStyleRecalc();
      break;
    }
    case ValueMode::kDefault:
    case ValueMode::kDefaultOn:
      // In these modes the attribute is the value, so the dirty flag stays as it was.
      SetAttributeInternal("value", value);
      break;
    case ValueMode::kFilename:
      // Script can clear the choice of files but can't name a file; a non-empty string throws and
      // changes nothing.
      if (!value.empty()) {
        es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                             "This input element accepts a filename, which "
                             "may only be programmatically set to the empty "
                             "string.");
      } else {
        files_ = nullptr;
        SetNeedsStyleRecalc();
      }
      break;
  }
}

// Stores the text and fires input, but leaves the caret and the owed change event alone, unlike
// ApplyUserEdit.
void HTMLInputElement::SetValueFromUser(const std::string& value) {
  value_ = Sanitize(value);
  dirty_value_ = true;
  SetNeedsStyleRecalc();
  DispatchInputEvent("insertText");
}

// Only stores the text. Caret and events are left to the caller, as in ApplyUserEdit and
// StepFromUser.
void HTMLInputElement::SetValueForUser(const std::string& value) {
  value_ = Sanitize(value);
  dirty_value_ = true;
  SetNeedsStyleRecalc();
}

namespace {

// Returns -1 for no limit, which covers a missing, negative or too large number and text without
// leading digits. "10px" gives 10, as strtol stops at the first other character.
int ParseMaxLength(const Element& element) {
  const std::string* v = element.FastGetAttribute("maxlength");
  if (!v)
    return -1;
  char* end = nullptr;
  long n = strtol(v->c_str(), &end, 10);
  return end != v->c_str() && n >= 0 && n <= INT32_MAX ? static_cast<int>(n)
                                                        : -1;
}

}  // namespace

int HTMLInputElement::MaxLength() const {
  return ParseMaxLength(*this);
}

int HTMLTextAreaElement::MaxLength() const {
  return ParseMaxLength(*this);
}

std::string HTMLInputElement::defaultValue() const {
  const std::string* v = FastGetAttribute("value");
  return v ? *v : std::string();
}

void HTMLInputElement::setChecked(bool checked) {
  // Set even when the state stays the same: from now on the checked attribute no longer drives the
  // control until a reset.
  dirty_checked_ = true;
  if (checked_ == checked)
    return;
  checked_ = checked;
  if (checked && type() == "radio")
    UncheckOthersInGroup();
  SetNeedsStyleRecalc();
}

// A group is the radios in the same tree with the same non-empty name and the same form owner; two
// radios without a form count as having the same owner.
void HTMLInputElement::UncheckOthersInGroup() {
  std::string group = name();
  if (group.empty())
    return;
  HTMLFormElement* owner = FormOwner();
  Node& root = TreeRoot();
  for (Node* n = &root; n; n = n->NextInPreOrder(&root)) {
    if (n == this || !n->IsElementNode() ||
        !static_cast<Element*>(n)->HasTagName("input"))
      continue;
    auto* other = static_cast<HTMLInputElement*>(n);
    if (other->type() == "radio" && other->name() == group &&
        other->FormOwner() == owner && other->checked_) {
      // Written directly, so the other radio's dirty flag keeps its value and its checked
      // attribute may still count.
      other->checked_ = false;
      other->SetNeedsStyleRecalc();
    }
  }
}

void HTMLInputElement::Reset() {
  // With the flag off value() reads the attribute again, so value_ is cleared just to drop the old
  // text.
  dirty_value_ = false;
  value_.clear();
  dirty_checked_ = false;
  checked_ = defaultChecked();
  SetNeedsStyleRecalc();
}

void HTMLInputElement::AttributeChanged(
    const std::string& name, const std::string& ns,
    const std::optional<std::string>& old_value,
    const std::optional<std::string>& value) {
  HTMLFormControlElement::AttributeChanged(name, ns, old_value, value);
  if (!ns.empty())
    return;
  // The attribute is only a default: once script or the user has set the state, changing it has no
  // effect.
  if (name == "checked" && !dirty_checked_) {
    bool now = value.has_value();
    if (now != checked_) {
      checked_ = now;
      if (now && type() == "radio")
        UncheckOthersInGroup();
    }
  }
}

// Carries over state that attributes don't hold, so a copy of a filled-in input shows the same
// text and tick, and goes on ignoring its defaults where the source did.
void HTMLInputElement::CloneNonAttributeState(const Element& source) {
  const auto& other = static_cast<const HTMLInputElement&>(source);
  value_ = other.value_;
  dirty_value_ = other.dirty_value_;
  checked_ = other.checked_;
  dirty_checked_ = other.dirty_checked_;
  indeterminate_ = other.indeterminate_;
}

// Changes the state before the click event is dispatched, so listeners see the new state already.
// The old one is saved for LegacyCanceledActivationBehavior, which restores it if the click is
// cancelled.
void HTMLInputElement::LegacyPreActivationBehavior() {
  std::string t = type();
  if (t == "checkbox") {
    saved_checked_ = checked_;
    saved_indeterminate_ = indeterminate_;
    // A click settles a checkbox that showed neither state.
    indeterminate_ = false;
    setChecked(!checked_);
  } else if (t == "radio") {
    saved_radio_ = nullptr;
    saved_checked_ = checked_;
    // Remember which radio of the group was checked.
    std::string group = name();
    // The radio now checked has to be found here, because setChecked(true) below unchecks it. A
    // radio without a name has no group and skips the search.
    Node& root = TreeRoot();
    for (Node* n = &root; n && !group.empty(); n = n->NextInPreOrder(&root)) {
      if (n->IsElementNode() && static_cast<Element*>(n)->HasTagName("input")) {
        auto* other = static_cast<HTMLInputElement*>(n);
        if (other != this && other->type() == "radio" &&
            other->name() == group && other->checked_)
          saved_radio_ = other;
      }
    }
    setChecked(true);
  }
}

// Undoes the early change after a cancelled click.
void HTMLInputElement::LegacyCanceledActivationBehavior() {
  std::string t = type();
  if (t == "checkbox") {
    checked_ = saved_checked_;
    indeterminate_ = saved_indeterminate_;
  } else if (t == "radio") {
    checked_ = saved_checked_;
    // Checking the former radio again unchecks the rest of its group. One that a listener took out
    // of the document is left alone.
    if (saved_radio_ && saved_radio_->isConnected())
      saved_radio_->setChecked(true);
  }
  saved_radio_ = nullptr;
  SetNeedsStyleRecalc();
}

void HTMLInputElement::ActivationBehavior(Event& event) {
  // The click wasn't cancelled, so the saved radio is no longer needed and its reference is
  // released.
  saved_radio_ = nullptr;
  if (IsDisabledFormControl())
    return;
  std::string t = type();
  // A checkbox changes with each click, but a click on a radio that was already checked changes
  // nothing and fires no events.
  if (t == "checkbox" || (t == "radio" && checked_ != saved_checked_)) {
    if (isConnected())
      DispatchInputAndChange();
  } else if (t == "submit" || t == "image") {
    // A submit or reset input without a form does nothing.
    if (HTMLFormElement* form = FormOwner())
      form->SubmitFromControl(this);
  } else if (t == "reset") {
    if (HTMLFormElement* form = FormOwner())
      form->reset();
  } else if (t == "file") {
    // The client opens the chooser; the value is not touched here. Without a client the click has
    // no effect.
    if (DocumentClient* client = GetDocument().client())
      client->FileChooserRequested(*this);
  } else if (t == "color" && !FastHasAttribute("readonly")) {
    if (DocumentClient* client = GetDocument().client())
      client->ColorChooserRequested(*this);
  } else if ((t == "date" || t == "month" || t == "week" || t == "time") &&
             !FastHasAttribute("readonly") && !IsDisabledFormControl()) {
    if (DocumentClient* client = GetDocument().client())
      client->DateChooserRequested(*this);
  }
}

// --- textarea ----------------------------------------------------------------------

std::string HTMLTextAreaElement::value() const {
  // Until a value is set the text follows defaultValue().
  return dirty_value_ ? value_ : defaultValue();
}

void HTMLTextAreaElement::setValue(const std::string& value) {
  ValueSetByScript();
  // Line breaks are normalized to LF.
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // Both CR and CRLF become one LF, so "a\r\nb\rc" is stored as "a\nb\nc". NormalizeNewlines
    // turns them into CRLF when a form is sent.
    if (value[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < value.size() && value[i + 1] == '\n')
        ++i;
    } else {
      out.push_back(value[i]);
    }
  }
  // Compared before the store, while value() still returns the old text; only a real change moves
  // the caret.
  bool changed = out != this->value();
  value_ = out;
  dirty_value_ = true;
  if (changed) CaretToEnd();
  SetNeedsStyleRecalc();
}

unsigned HTMLTextAreaElement::textLength() const {
  // Counts UTF-16 units as script does, not the bytes of the stored UTF-8.
  return static_cast<unsigned>(Utf16Length(value()));
}

// Stores the text as given, without the line break conversion of setValue, and leaves caret and
// events to the caller.
void HTMLTextAreaElement::SetValueForUser(const std::string& value) {
  value_ = value;
  dirty_value_ = true;
  SetNeedsStyleRecalc();
}

void HTMLTextAreaElement::SetValueFromUser(const std::string& value) {
  // Going through setValue converts line breaks and puts the caret at the end if the text changed.
  setValue(value);
  DispatchInputEvent("insertText");
}

void HTMLTextAreaElement::Reset() {
  dirty_value_ = false;
  value_.clear();
  SetNeedsStyleRecalc();
}

// Copies the current text with its flag; without the flag the copy would show its default again.
void HTMLTextAreaElement::CloneNonAttributeState(const Element& source) {
  const auto& other = static_cast<const HTMLTextAreaElement&>(source);
  value_ = other.value_;
  dirty_value_ = other.dirty_value_;
}

// --- button ------------------------------------------------------------------------

std::string HTMLButtonElement::type() const {
  // Submit is the default for a missing or unknown type, so a bare button in a form submits it.
  const std::string* v = FastGetAttribute("type");
  if (v) {
    std::string lower = AsciiLower(*v);
    if (lower == "reset" || lower == "button")
      return lower;
  }
  return "submit";
}

std::string HTMLButtonElement::value() const {
  const std::string* v = FastGetAttribute("value");
  return v ? *v : std::string();
}

void HTMLButtonElement::ActivationBehavior(Event& event) {
  // A disabled button does nothing, and neither does one without a form.
  if (IsDisabledFormControl())
    return;
  HTMLFormElement* form = FormOwner();
  if (!form)
    return;
  std::string t = type();
  if (t == "submit")
    form->SubmitFromControl(this);
  else if (t == "reset")
    form->reset();
}

// --- select ------------------------------------------------------------------------

std::vector<HTMLOptionElement*> HTMLSelectElement::Options() const {
  // Takes option children and those one level down in an optgroup, in tree order. Deeper nesting
  // isn't searched. The indexes used by item, selectedIndex and index() are positions in this
  // list.
  std::vector<HTMLOptionElement*> out;
  for (Node* n = firstChild(); n; n = n->nextSibling()) {
    if (!n->IsElementNode())
      continue;
    Element* e = static_cast<Element*>(n);
    if (e->HasTagName("option")) {
      out.push_back(static_cast<HTMLOptionElement*>(e));
    } else if (e->HasTagName("optgroup")) {
      for (Node* c = e->firstChild(); c; c = c->nextSibling()) {
        if (c->IsElementNode() &&
            static_cast<Element*>(c)->HasTagName("option"))
          out.push_back(static_cast<HTMLOptionElement*>(c));
      }
    }
  }
  return out;
}

scoped_refptr<HTMLCollection> HTMLSelectElement::options() {
  HTMLSelectElement* select = this;
  return HTMLCollection::Create(
      *this, HTMLCollection::Scope::kDescendants,
      [select](const Element& e) {
        // The collection visits all descendants; asking OwnerSelect narrows it to the same two
        // levels that Options() covers.
        return e.HasTagName("option") &&
               static_cast<const HTMLOptionElement&>(e).OwnerSelect() ==
                   select;
      },
      "\x01options");
}

unsigned HTMLSelectElement::length() const {
  return static_cast<unsigned>(Options().size());
}

HTMLOptionElement* HTMLSelectElement::item(unsigned index) const {
  auto options = Options();
  // An index past the end gives null, which remove() relies on.
  return index < options.size() ? options[index] : nullptr;
}

void HTMLSelectElement::remove(int32_t index) {
  if (index < 0)
    return;
  if (HTMLOptionElement* option = item(static_cast<unsigned>(index)))
    option->remove();
}

// Gives the first selected option, also when several are, and -1 for none.
int HTMLSelectElement::selectedIndex() const {
  auto options = Options();
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i]->selected())
      return static_cast<int>(i);
  }
  return -1;
}

void HTMLSelectElement::setSelectedIndex(int index) {
  auto options = Options();
  for (size_t i = 0; i < options.size(); ++i) {
    // An index that matches no option, such as -1, deselects them all.
    options[i]->SetSelectedState(static_cast<int>(i) == index);
    options[i]->SetDirty(true);
  }
  SetNeedsStyleRecalc();
}

std::string HTMLSelectElement::value() const {
  for (HTMLOptionElement* o : Options()) {
    if (o->selected())
      return o->value();
  }
  return std::string();
}

void HTMLSelectElement::setValue(const std::string& value) {
  bool found = false;
  for (HTMLOptionElement* o : Options()) {
    // Only the first option with this value is selected, even if others share it. Without a match
    // the select ends up with no choice.
    bool match = !found && o->value() == value;
    o->SetSelectedState(match);
    o->SetDirty(true);
    found = found || match;
  }
  SetNeedsStyleRecalc();
}

// Selects one option and, unless multiple choices are allowed, deselects the others. Only the
// chosen option becomes dirty, and events are fired just for the user's choice.
void HTMLSelectElement::SelectOption(HTMLOptionElement* option,
                                     bool from_user) {
  for (HTMLOptionElement* o : Options()) {
    if (o == option) {
      o->SetSelectedState(true);
      o->SetDirty(true);
    } else if (!multiple()) {
      o->SetSelectedState(false);
    }
  }
  SetNeedsStyleRecalc();
  if (from_user)
    DispatchInputAndChange();
}

// Restores the rule for a single-choice select: at most one option is selected, and a drop-down
// shows one if any is enabled. A multiple select has no such rule.
void HTMLSelectElement::ResetSelectedness() {
  if (multiple())
    return;
  auto options = Options();
  HTMLOptionElement* last_selected = nullptr;
  for (HTMLOptionElement* o : options) {
    if (o->selected())
      last_selected = o;
  }
  // When several are selected the last wins: with A and B both selected, B remains.
  if (last_selected) {
    for (HTMLOptionElement* o : options)
      o->SetSelectedState(o == last_selected);
    return;
  }
  // Display size 1: the first option that is not disabled. A larger one
  // may show no choice.
  if (IsListBox()) return;
  for (HTMLOptionElement* o : options) {
    if (!o->IsDisabledFormControl()) {
      o->SetSelectedState(true);
      return;
    }
  }
}

// Goes back to the selected attributes and clears the dirty flags so that they count again.
// ResetSelectedness runs last because the attributes may select several options or none.
void HTMLSelectElement::Reset() {
  for (HTMLOptionElement* o : Options()) {
    o->SetSelectedState(o->defaultSelected());
    o->SetDirty(false);
  }
  ResetSelectedness();
  SetNeedsStyleRecalc();
}

void HTMLSelectElement::ChildrenChanged() {
  HTMLFormControlElement::ChildrenChanged();
  // Added or removed options can leave two selected or none, so the rule is applied again.
  ResetSelectedness();
}

// --- option ------------------------------------------------------------------------

HTMLSelectElement* HTMLOptionElement::OwnerSelect() const {
  // Looks at the parent, or through one optgroup at the grandparent. An option anywhere else, as
  // in a datalist, has no select.
  Element* parent = parentElement();
  if (parent && parent->HasTagName("optgroup"))
    parent = parent->parentElement();
  return parent && parent->HasTagName("select")
             ? static_cast<HTMLSelectElement*>(parent)
             : nullptr;
}

HTMLFormElement* HTMLOptionElement::form() const {
  HTMLSelectElement* select = OwnerSelect();
  return select ? select->form() : nullptr;
}

// Covers the option and its optgroup only; a disabled select isn't considered here.
bool HTMLOptionElement::IsDisabledFormControl() const {
  if (FastHasAttribute("disabled"))
    return true;
  Element* parent = parentElement();
  return parent && parent->HasTagName("optgroup") &&
         parent->FastHasAttribute("disabled");
}

std::string HTMLOptionElement::text() const {
  return StripAndCollapseAsciiWhitespace(DescendantTextContent());
}

std::string HTMLOptionElement::value() const {
  const std::string* v = FastGetAttribute("value");
  // An empty value attribute still counts; only a missing one falls back to the text.
  return v ? *v : text();
}

std::string HTMLOptionElement::label() const {
  const std::string* v = FastGetAttribute("label");
  return v ? *v : text();
}

void HTMLOptionElement::setSelected(bool selected) {
  dirty_ = true;
  selected_ = selected;
  if (HTMLSelectElement* select = OwnerSelect()) {
    // In a drop-down, deselecting the only choice makes ResetSelectedness pick the first enabled
    // option, which can be this one again.
    if (selected)
      select->SelectOption(this);
    else
      select->ResetSelectedness();
  }
}

int HTMLOptionElement::index() const {
  HTMLSelectElement* select = OwnerSelect();
  // An option without a select reports 0, the same as a first option.
  if (!select)
    return 0;
  auto options = select->Options();
  auto it = std::find(options.begin(), options.end(), this);
  return it == options.end() ? 0 : static_cast<int>(it - options.begin());
}

// Tells autofill that the suggestions of the focused input have changed. It climbs from the
// changed element to its datalist and stops unless the focused input's list attribute points
// there.
void NotifyDataListOptionsChanged(Element& changed) {
  Element* datalist = &changed;
  while (datalist && !datalist->HasTagName("datalist")) {
    Node* parent = datalist->parentNode();
    datalist = parent && parent->IsElementNode() ? static_cast<Element*>(parent)
                                                 : nullptr;
  }
  if (!datalist || !datalist->isConnected())
    return;
  Document& document = datalist->GetDocument();
  Element* focused = document.FocusedElement();
  DocumentClient* client = document.client();
  WebAutofillClient* autofill = client ? client->GetAutofillClient() : nullptr;
  if (!autofill || !focused || !focused->HasTagName("input"))
    return;
  const std::string* list = focused->FastGetAttribute("list");
  const std::string* id = datalist->FastGetAttribute("id");
  // The lookup settles duplicate ids: a datalist counts only if it is the one its id leads to.
  if (!list || !id || list->empty() || *list != *id ||
      document.getElementById(*list) != datalist) {
    return;
  }
  autofill->DataListOptionsChanged(
      WebFormControlElement(static_cast<HTMLFormControlElement*>(focused)));
}

void HTMLOptionElement::AttributeChanged(
    const std::string& name, const std::string& ns,
    const std::optional<std::string>& old_value,
    const std::optional<std::string>& value) {
  HTMLElement::AttributeChanged(name, ns, old_value, value);
  if (ns.empty() && (name == "value" || name == "label" || name == "disabled"))
    NotifyDataListOptionsChanged(*this);
  // As with a checkbox, the attribute counts only until script or the user has set the state.
  if (ns.empty() && name == "selected" && !dirty_) {
    selected_ = value.has_value();
    if (HTMLSelectElement* select = OwnerSelect()) {
      if (selected_)
        select->SelectOption(this);
      else
        select->ResetSelectedness();
      // SelectOption marks the option dirty, but an attribute change must not, or the next change
      // of the attribute would be ignored.
      dirty_ = false;
    }
  }
}

// --- progress and meter ----------------------------------------------------------

namespace {

// Trims first, because ParseNumber rejects leading spaces. Missing and unreadable values both give
// null, so callers supply the default.
std::optional<double> NumberAttribute(const Element& element,
                                      const char* name) {
  const std::string* v = element.FastGetAttribute(name);
  return v ? ParseNumber(std::string(StripAsciiWhitespace(*v)))
           : std::nullopt;
}

}  // namespace

double HTMLProgressElement::max() const {
  double max = NumberAttribute(*this, "max").value_or(1);
  // Always positive, which lets position() divide by it.
  return max > 0 ? max : 1;
}

double HTMLProgressElement::value() const {
  double v = NumberAttribute(*this, "value").value_or(0);
  return std::clamp(v, 0.0, max());
}

double HTMLProgressElement::position() const {
  // -1 stands for a bar without a known value. With value 30 and max 120 the position is 0.25.
  if (!NumberAttribute(*this, "value")) return -1;
  return value() / max();
}

void HTMLProgressElement::setValue(double value) {
  // Numbers that are not finite change nothing.
  if (std::isfinite(value)) SetAttributeInternal("value", FormatNumber(value));
}

void HTMLProgressElement::setMax(double max) {
  // Zero, negative and non-finite numbers leave the attribute as it is.
  if (std::isfinite(max) && max > 0)
    SetAttributeInternal("max", FormatNumber(max));
}

double HTMLMeterElement::min() const {
  return NumberAttribute(*this, "min").value_or(0);
}

double HTMLMeterElement::max() const {
  // Never below min, so the clamps in the other getters have a valid range.
  return std::max(min(), NumberAttribute(*this, "max").value_or(1));
}

double HTMLMeterElement::value() const {
  return std::clamp(NumberAttribute(*this, "value").value_or(0), min(), max());
}

// Stays between min and max, and is min when not given.
double HTMLMeterElement::low() const {
  return std::clamp(NumberAttribute(*this, "low").value_or(min()), min(),
                    max());
}

double HTMLMeterElement::high() const {
  // Its lower bound is low, so min <= low <= high <= max holds whatever the attributes say: on a
  // scale of 0 to 100, low 60 and high 40 give a high of 60.
  return std::clamp(NumberAttribute(*this, "high").value_or(max()), low(),
                    max());
}

double HTMLMeterElement::optimum() const {
  // Defaults to the middle of the scale, so 50 for 0 to 100.
  return std::clamp(
      NumberAttribute(*this, "optimum").value_or((min() + max()) / 2), min(),
      max());
}

void HTMLMeterElement::SetNumber(const char* name, double v) {
  // NaN and infinity are ignored. The number is stored as written; limits are applied by the
  // getters, as min and max may change later.
  if (std::isfinite(v)) SetAttributeInternal(name, FormatNumber(v));
}

}  // namespace blink
