#ifndef BLINK_RENDERER_CORE_HTML_FORMS_VALIDITY_STATE_H_
#define BLINK_RENDERER_CORE_HTML_FORMS_VALIDITY_STATE_H_

#include <string>

#include "blink/renderer/core/html/forms/html_form_controls.h"

namespace blink {

// Which constraints a control's value breaks, asked anew on every read.
struct ValidityFlags {
  bool value_missing = false;
  bool type_mismatch = false;
  bool pattern_mismatch = false;
  bool too_long = false;
  bool too_short = false;
  bool range_underflow = false;
  bool range_overflow = false;
  bool step_mismatch = false;
  bool custom_error = false;
  bool valid() const {
    return !(value_missing || type_mismatch || pattern_mismatch || too_long ||
             too_short || range_underflow || range_overflow ||
             step_mismatch || custom_error);
  }
};

ValidityFlags ComputeValidity(const HTMLFormControlElement& control);
// The message for the first broken constraint ("" when valid).
std::string ValidationMessageOf(const HTMLFormControlElement& control,
                                const ValidityFlags& flags);
// Whether `value` is a valid e-mail address (or, with `multiple`, a
// comma-separated list of them).
bool IsValidEmail(const std::string& value, bool multiple);

// Whether :valid, :invalid or :user-invalid matches `element` (none does
// for an element that is not validated).
enum class ValidityPseudo { kValid, kInvalid, kUserInvalid };
bool MatchesValidityPseudo(const Element& element, ValidityPseudo pseudo);

class ValidityState final : public ScriptWrappable {
 public:
  explicit ValidityState(scoped_refptr<HTMLFormControlElement> control)
      : control_(std::move(control)) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  bool valueMissing() const { return Flags().value_missing; }
  bool typeMismatch() const { return Flags().type_mismatch; }
  bool patternMismatch() const { return Flags().pattern_mismatch; }
  bool tooLong() const { return Flags().too_long; }
  bool tooShort() const { return Flags().too_short; }
  bool rangeUnderflow() const { return Flags().range_underflow; }
  bool rangeOverflow() const { return Flags().range_overflow; }
  bool stepMismatch() const { return Flags().step_mismatch; }
  bool badInput() const { return false; }
  bool customError() const { return Flags().custom_error; }
  bool valid() const { return Flags().valid(); }

 private:
  ValidityFlags Flags() const;
  scoped_refptr<HTMLFormControlElement> control_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_FORMS_VALIDITY_STATE_H_
