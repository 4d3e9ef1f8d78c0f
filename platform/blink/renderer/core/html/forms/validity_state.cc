/*
 * Works out which constraints a form control breaks and turns the result into messages, CSS
 * pseudo-class matches and invalid events. ComputeValidity is the centre: it asks willValidate
 * first, then sets flags by control type, and nothing is cached, so each call sees the control as
 * it is now. ValidationMessageOf takes those flags and picks one text, reading the limits from the
 * control again. The check and report methods of controls and forms fire events at invalid
 * controls, and the report variants also focus a control and show its message. Page handlers can
 * run during those events, so references are held and state is computed anew afterwards.
 */
#include "blink/renderer/core/html/forms/validity_state.h"

#include "blink/renderer/core/html/forms/date_time_values.h"

#include <glib.h>

#include <cmath>
#include <cstdio>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/node_lists.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "url/gurl.h"

namespace blink {

namespace {

bool IsInput(const HTMLFormControlElement& c, const char* type = nullptr) {
  if (!c.HasTagName("input"))
    return false;
  return !type || static_cast<const HTMLInputElement&>(c).type() == type;
}

// Empty for anything but an input, so the type comparisons further down simply fail for textareas,
// selects and buttons.
std::string InputType(const HTMLFormControlElement& c) {
  return IsInput(c) ? static_cast<const HTMLInputElement&>(c).type()
                    : std::string();
}

bool IsTextLike(const std::string& t) {
  return t == "text" || t == "search" || t == "url" || t == "tel" ||
         t == "email" || t == "password";
}

std::string ValueOf(const HTMLFormControlElement& c) {
  if (c.HasTagName("textarea"))
    return static_cast<const HTMLTextAreaElement&>(c).value();
  if (IsInput(c))
    return static_cast<const HTMLInputElement&>(c).value();
  if (c.HasTagName("select"))
    return static_cast<const HTMLSelectElement&>(c).value();
  return std::string();
}

// The length of a value as scripts count it (UTF-16 code units).
size_t CodeUnits(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Continuation bytes add nothing; their lead byte has already counted the character. A lead
    // byte from 0xF0 up starts a four-byte sequence, which takes a surrogate pair in UTF-16. An
    // "é" followed by an emoji of four bytes thus counts 1 + 2 = 3.
    if ((c & 0xC0) == 0x80)
      continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// A missing, empty, negative or partly numeric attribute gives no limit at all: "10px" is ignored
// rather than read as 10.
std::optional<int> IntAttr(const HTMLFormControlElement& c, const char* name) {
  const std::string* v = c.FastGetAttribute(name);
  if (!v || v->empty())
    return std::nullopt;
  char* end = nullptr;
  long n = std::strtol(v->c_str(), &end, 10);
  if (*end || n < 0)
    return std::nullopt;
  return static_cast<int>(n);
}

std::optional<double> ParseFloatingPoint(const std::string& s) {
  if (s.empty())
    return std::nullopt;
  char* end = nullptr;
  // Reads a dot as the decimal point in every locale. Trailing text is refused, and so is an
  // overflow such as "1e400", which comes back infinite.
  double d = g_ascii_strtod(s.c_str(), &end);
  if (*end || !std::isfinite(d))
    return std::nullopt;
  return d;
}

// A radio group with none of its buttons checked.
bool RadioGroupUnchecked(const HTMLInputElement& radio) {
  if (radio.checked())
    return false;
  const std::string* name = radio.FastGetAttribute("name");
  // A radio button without a name is a group of its own, so its own state decides.
  if (!name || name->empty())
    return true;
  HTMLFormElement* form = radio.form();
  scoped_refptr<HTMLCollection> all = radio.GetDocument().getElementsByTagName("input");
  for (unsigned i = 0, n = all->length(); i < n; ++i) {
    auto* other = static_cast<HTMLInputElement*>(all->item(i));
    const std::string* other_name = other->FastGetAttribute("name");
    // The group is the radio inputs of the document with the same name and the same form; buttons
    // outside a form match each other because both have a null form.
    if (other != &radio && other->type() == "radio" && other->form() == form &&
        other_name && *other_name == *name && other->checked())
      return false;
  }
  return true;
}

bool MatchesPattern(const std::string& pattern, const std::string& value) {
  // The whole value must match. The pattern is read as a Perl-style
  // expression, which agrees with scripts' for the patterns forms use.
  GError* error = nullptr;
  // The inner group makes the anchors apply to the whole pattern: without it "ab|cd" would become
  // "^ab|cd$" and accept "abx". G_REGEX_DOLLAR_ENDONLY stops "$" from matching before a final
  // newline.
  GRegex* regex = g_regex_new(("^(?:" + pattern + ")$").c_str(),
                              G_REGEX_DOLLAR_ENDONLY,
                              static_cast<GRegexMatchFlags>(0), &error);
  if (!regex) {
    // An invalid pattern constrains nothing.
    g_clear_error(&error);
    return true;
  }
  bool match = g_regex_match(regex, value.c_str(),
                             static_cast<GRegexMatchFlags>(0), nullptr);
  g_regex_unref(regex);
  return match;
}

bool IsValidEmailAddress(const std::string& s) {
  size_t at = s.find('@');
  // Splits at the first "@" and needs something on both sides. A second "@" fails in the domain
  // loop, which doesn't allow that character.
  if (at == std::string::npos || at == 0 || at + 1 >= s.size())
    return false;
  static const char kLocal[] = ".!#$%&'*+/=?^_`{|}~-";
  for (size_t i = 0; i < at; ++i) {
    char c = s[i];
    if (!g_ascii_isalnum(c) && !std::strchr(kLocal, c))
      return false;
  }
  // The domain: labels of letters, digits and inner hyphens.
  size_t start = at + 1;
  while (true) {
    size_t dot = s.find('.', start);
    size_t end = dot == std::string::npos ? s.size() : dot;
    // The empty label is tested first, so s[end - 1] is always inside the label. "a@b..c" fails
    // here, while "a@b" passes because no dot is required.
    if (end == start || end - start > 63 || s[start] == '-' || s[end - 1] == '-')
      return false;
    for (size_t i = start; i < end; ++i) {
      if (!g_ascii_isalnum(s[i]) && s[i] != '-')
        return false;
    }
    if (dot == std::string::npos)
      return true;
    start = dot + 1;
  }
}

std::string FormatNumber(double d) {
  char buffer[32];
  // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 prints as 0.3, and the longest
  // result still fits the buffer.
  g_ascii_formatd(buffer, sizeof(buffer), "%.15g", d);
  return buffer;
}

}  // namespace

bool IsValidEmail(const std::string& value, bool multiple) {
  if (!multiple)
    return IsValidEmailAddress(value);
  size_t start = 0;
  while (true) {
    size_t comma = value.find(',', start);
    std::string part = value.substr(start, comma == std::string::npos
                                               ? std::string::npos
                                               : comma - start);
    // Spaces around each address are allowed.
    size_t b = part.find_first_not_of(" \t\n\r\f");
    size_t e = part.find_last_not_of(" \t\n\r\f");
    part = b == std::string::npos ? std::string() : part.substr(b, e - b + 1);
    if (!IsValidEmailAddress(part))
      return false;
    if (comma == std::string::npos)
      return true;
    start = comma + 1;
  }
}

// Tells whether constraints apply to the control at all. Disabled controls and those inside a
// datalist are left out whatever their type; the rest is decided by tag and type, and tags not
// named here get false.
bool HTMLFormControlElement::willValidate() const {
  if (IsDisabledFormControl())
    return false;
  for (Element* p = parentElement(); p; p = p->parentElement()) {
    if (p->HasTagName("datalist"))
      return false;
  }
  if (HasTagName("button"))
    return static_cast<const HTMLButtonElement*>(this)->type() == "submit";
  if (HasTagName("input")) {
    std::string t = static_cast<const HTMLInputElement*>(this)->type();
    if (t == "hidden" || t == "reset" || t == "button")
      return false;
    // The readonly attribute exempts a text field or a date, but the types listed here ignore it
    // and are still checked.
    if (FastHasAttribute("readonly") && t != "checkbox" && t != "radio" &&
        t != "file" && t != "color" && t != "range")
      return false;
    return true;
  }
  if (HasTagName("textarea"))
    return !FastHasAttribute("readonly");
  return HasTagName("select");
}

ValidityFlags ComputeValidity(const HTMLFormControlElement& c) {
  ValidityFlags f;
  // An exempt control gets flags with nothing set, not even for a custom error.
  if (!c.willValidate())
    return f;
  // Set before the branches by type, so every return below carries it.
  f.custom_error = !c.CustomValidity().empty();
  const bool required = c.FastHasAttribute("required");
  const std::string value = ValueOf(c);
  const std::string type = InputType(c);
  if (c.HasTagName("select")) {
    if (required) {
      bool any = false;
      for (HTMLOptionElement* o :
           static_cast<const HTMLSelectElement&>(c).Options()) {
        // A selected option with an empty value doesn't count as a choice, so a "Choose one"
        // placeholder leaves a required select incomplete.
        if (o->selected() && !o->value().empty())
          any = true;
      }
      f.value_missing = !any;
    }
    return f;
  }
  if (c.HasTagName("button"))
    return f;
  if (type == "checkbox") {
    f.value_missing =
        required && !static_cast<const HTMLInputElement&>(c).checked();
    return f;
  }
  if (type == "radio") {
    f.value_missing =
        required && RadioGroupUnchecked(static_cast<const HTMLInputElement&>(c));
    return f;
  }
  if (type == "file") {
    FileList* files = const_cast<HTMLInputElement&>(
                          static_cast<const HTMLInputElement&>(c)).files();
    f.value_missing = required && (!files || !files->length());
    return f;
  }
  // These types can only have a custom error here; `required` and the other attributes don't
  // affect them.
  if (type == "range" || type == "color" || type == "submit" ||
      type == "image")
    return f;
  f.value_missing = required && value.empty();
  // An empty value can only be missing. The format, length and range checks below are skipped, so
  // an optional email field left blank breaks none of them.
  if (value.empty())
    return f;
  const bool text_like = c.HasTagName("textarea") || IsTextLike(type);
  if (type == "email")
    f.type_mismatch = !IsValidEmail(value, c.FastHasAttribute("multiple"));
  if (type == "url") {
    GURL url(value);
    f.type_mismatch = !url.is_valid() || value.find(':') == std::string::npos;
  }
  // The pattern is applied to single-line text inputs only, not to textareas.
  if (text_like && !c.HasTagName("textarea")) {
    if (const std::string* pattern = c.FastGetAttribute("pattern"))
      f.pattern_mismatch = !MatchesPattern(*pattern, value);
  }
  // The length limits count only when the control says the user edited the value, so other values
  // may exceed maxlength without being flagged.
  if (text_like && c.ValueEditedByUser()) {
    const size_t length = CodeUnits(value);
    std::optional<int> max = IntAttr(c, "maxlength");
    std::optional<int> min = IntAttr(c, "minlength");
    f.too_long = max && length > static_cast<size_t>(*max);
    f.too_short = min && length < static_cast<size_t>(*min);
  }
  if (type == "number" || IsDateTimeInputType(type)) {
    std::optional<double> number = type == "number"
                                       ? ParseFloatingPoint(value)
                                       : ParseDateTimeValue(type, value);
    // A value that can't be parsed sets none of the range or step flags.
    if (number) {
      double min, max, step;
      static_cast<const HTMLInputElement&>(c).StepLimits(&min, &max, &step);
      // StepLimits gives NaN for a limit that isn't there, hence the isnan tests before each
      // comparison.
      f.range_underflow = !std::isnan(min) && *number < min;
      f.range_overflow = !std::isnan(max) && *number > max;
      if (step > 0) {
        // Weeks count from the Monday 1969-12-29.
        const double base = !std::isnan(min) ? min
                            : type == "week" ? -259200000.0
                                             : 0;
        const double steps = (*number - base) / step;
        // The distance to the nearest whole step decides. With a minimum of 1 and a step of 2, the
        // value 4 is 1.5 steps away and mismatches. The tolerance absorbs rounding: 0.3 / 0.1
        // comes out slightly under 3 but still matches.
        f.step_mismatch = std::fabs(steps - std::round(steps)) > 1e-7;
      }
    }
  }
  return f;
}

// Gives one message even when several flags are set: the order of the tests is the priority, with
// the page's own text first. The flags must come from the control's present state, because the
// limits are read from it again.
std::string ValidationMessageOf(const HTMLFormControlElement& c,
                                const ValidityFlags& f) {
  if (f.custom_error)
    return c.CustomValidity();
  const std::string type = InputType(c);
  if (f.value_missing) {
    if (type == "checkbox")
      return "Please check this box if you want to proceed.";
    if (type == "radio")
      return "Please select one of these options.";
    if (type == "file")
      return "Please select a file.";
    if (c.HasTagName("select"))
      return "Please select an item in the list.";
    return "Please fill out this field.";
  }
  if (f.type_mismatch)
    return type == "email" ? "Please enter an email address."
                           : "Please enter a URL.";
  if (f.pattern_mismatch)
    return "Please match the requested format.";
  const size_t length = CodeUnits(ValueOf(c));
  // IntAttr is dereferenced without a test because too_long is set only when maxlength parsed; the
  // same holds for too_short and minlength.
  if (f.too_long) {
    return "Please shorten this text to " +
           std::to_string(*IntAttr(c, "maxlength")) +
           " characters or less (you are currently using " +
           std::to_string(length) + " characters).";
  }
  if (f.too_short) {
    return "Please lengthen this text to " +
           std::to_string(*IntAttr(c, "minlength")) +
           " characters or more (you are currently using " +
           std::to_string(length) + " characters).";
  }
  double min = 0, max = 0, step = 0;
  if (IsInput(c))
    static_cast<const HTMLInputElement&>(c).StepLimits(&min, &max, &step);
  // Dates and times come before the plain numbers, since their limits are held as numbers and must
  // be turned back into date text.
  if (IsDateTimeInputType(type) && f.range_underflow)
    return "Value must be " + SerializeDateTimeValue(type, min) + " or later.";
  if (IsDateTimeInputType(type) && f.range_overflow)
    return "Value must be " + SerializeDateTimeValue(type, max) + " or earlier.";
  if (f.range_underflow)
    return "Value must be greater than or equal to " + FormatNumber(min) + ".";
  if (f.range_overflow)
    return "Value must be less than or equal to " + FormatNumber(max) + ".";
  if (f.step_mismatch) {
    const bool date_time = IsDateTimeInputType(type);
    // Must be the same base as in ComputeValidity, or the suggested values would themselves
    // mismatch.
    const double base = !std::isnan(min) ? min
                        : type == "week" ? -259200000.0
                                         : 0;
    std::optional<double> v = date_time ? ParseDateTimeValue(type, ValueOf(c))
                                        : ParseFloatingPoint(ValueOf(c));
    // Rounds down to the step at or below the value; the other suggestion is one step higher. With
    // a minimum of 1, a step of 2 and the value 4, floor(1.5) * 2 + 1 gives 3, and the message
    // names 3 and 5.
    const double below = base + std::floor((v.value_or(base) - base) / step) * step;
    auto format = [&](double d) {
      return date_time ? SerializeDateTimeValue(type, d) : FormatNumber(d);
    };
    return "Please enter a valid value. The two nearest valid values are " +
           format(below) + " and " + format(below + step) + ".";
  }
  return std::string();
}

bool MatchesValidityPseudo(const Element& element, ValidityPseudo pseudo) {
  if (element.HasTagName("form")) {
    // A form is invalid when one of its controls is.
    if (pseudo == ValidityPseudo::kUserInvalid)
      return false;
    auto& form = const_cast<HTMLFormElement&>(
        static_cast<const HTMLFormElement&>(element));
    scoped_refptr<HTMLCollection> elements = form.elements();
    bool invalid = false;
    // Stops at the first invalid control, as one is enough to settle the form.
    for (unsigned i = 0, n = elements->length(); i < n && !invalid; ++i) {
      Element* e = elements->item(i);
      if (e->HasTagName("input") || e->HasTagName("select") ||
          e->HasTagName("textarea") || e->HasTagName("button")) {
        invalid = !ComputeValidity(*static_cast<HTMLFormControlElement*>(e))
                       .valid();
      }
    }
    // Answers both remaining pseudo-classes at once: kInvalid matches when an invalid control was
    // found, kValid when none was.
    return invalid == (pseudo == ValidityPseudo::kInvalid);
  }
  if (!element.HasTagName("input") && !element.HasTagName("select") &&
      !element.HasTagName("textarea") && !element.HasTagName("button"))
    return false;
  const auto& control = static_cast<const HTMLFormControlElement&>(element);
  // An exempt control matches none of the pseudo-classes, not even kValid.
  if (!control.willValidate())
    return false;
  const bool valid = ComputeValidity(control).valid();
  switch (pseudo) {
    case ValidityPseudo::kValid:
      return valid;
    case ValidityPseudo::kInvalid:
      return !valid;
    case ValidityPseudo::kUserInvalid:
      // Only once the user changed the value.
      return !valid && control.ValueEditedByUser();
  }
  return false;
}

// Computed on each call, so a ValidityState that a script keeps follows later changes to the
// control.
ValidityFlags ValidityState::Flags() const {
  return ComputeValidity(*control_);
}

void ValidityState::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(control_.get());
}

// Makes a new object on each call; it holds a reference to the control, so the control lives at
// least as long.
scoped_refptr<ValidityState> HTMLFormControlElement::validity() {
  return scoped_refptr<ValidityState>(
      new ValidityState(scoped_refptr<HTMLFormControlElement>(this)));
}

std::string HTMLFormControlElement::validationMessage() const {
  if (!willValidate())
    return std::string();
  return ValidationMessageOf(*this, ComputeValidity(*this));
}

bool HTMLFormControlElement::checkValidity() {
  if (ComputeValidity(*this).valid())
    return true;
  // A handler may remove the control from the page, so this reference keeps it alive through the
  // dispatch.
  scoped_refptr<HTMLFormControlElement> protect(this);
  scoped_refptr<Event> invalid = Event::Create("invalid", false, true);
  invalid->SetTrusted(true);
  // The result is ignored: cancelling the event doesn't make the control valid, and the answer
  // stays false.
  DispatchEvent(*invalid);
  return false;
}

bool HTMLFormControlElement::reportValidity() {
  ValidityFlags flags = ComputeValidity(*this);
  if (flags.valid())
    return true;
  scoped_refptr<HTMLFormControlElement> protect(this);
  scoped_refptr<Event> invalid = Event::Create("invalid", false, true);
  invalid->SetTrusted(true);
  // The dispatch returns false when a handler cancelled the event, which suppresses the focus and
  // the message. Connection is tested after it, because a handler may have taken the control out
  // of the document.
  if (DispatchEvent(*invalid) && isConnected()) {
    focus();
    // The message is built from fresh flags, since the handlers and the focus change may have
    // altered the value or the custom text.
    if (LocalDOMWindow* window = GetDocument().domWindow()) {
      if (window->frame() && window->frame()->View())
        window->frame()->View()->ShowValidationMessage(
            *this, ValidationMessageOf(*this, ComputeValidity(*this)));
    }
  }
  return false;
}

namespace {

// checkValidity/reportValidity of a form: invalid fires at every invalid
// control; with `report`, the first one whose event was not cancelled is
// shown.
bool CheckForm(HTMLFormElement& form, bool report) {
  scoped_refptr<HTMLFormElement> protect(&form);
  scoped_refptr<HTMLCollection> elements = form.elements();
  // All invalid controls are collected, with references, before any event fires. Handlers may add,
  // remove or change controls, which would upset a walk over the collection itself.
  std::vector<scoped_refptr<HTMLFormControlElement>> invalid;
  for (unsigned i = 0, n = elements->length(); i < n; ++i) {
    Element* e = elements->item(i);
    if (e->HasTagName("input") || e->HasTagName("select") ||
        e->HasTagName("textarea") || e->HasTagName("button")) {
      auto* control = static_cast<HTMLFormControlElement*>(e);
      if (!ComputeValidity(*control).valid())
        invalid.emplace_back(control);
    }
  }
  // Starting as true without `report` switches off the focus and message branch below.
  bool shown = !report;
  for (const auto& control : invalid) {
    scoped_refptr<Event> event = Event::Create("invalid", false, true);
    event->SetTrusted(true);
    // The dispatch has to stay the first operand: after a control has been shown, the later ones
    // must still get their event.
    if (control->DispatchEvent(*event) && !shown && control->isConnected()) {
      shown = true;
      control->focus();
      LocalDOMWindow* window = control->GetDocument().domWindow();
      if (window && window->frame() && window->frame()->View()) {
        window->frame()->View()->ShowValidationMessage(
            *control, ValidationMessageOf(*control, ComputeValidity(*control)));
      }
    }
  }
  // Reflects the state before the events, so a handler that corrects its control doesn't turn the
  // answer into true.
  return invalid.empty();
}

}  // namespace

bool HTMLFormElement::checkValidity() {
  return CheckForm(*this, false);
}

bool HTMLFormElement::reportValidity() {
  return CheckForm(*this, true);
}

}  // namespace blink
