/*
 * Numbers the kinds of form control without gaps from 0 to 31, giving each button, input and
 * select variant its own value so that one number is enough to tell them apart.
 */
#ifndef BLINK_PUBLIC_MOJOM_FORMS_FORM_CONTROL_TYPE_H_
#define BLINK_PUBLIC_MOJOM_FORMS_FORM_CONTROL_TYPE_H_

namespace blink::mojom {

// The kind of a form control element.
enum class FormControlType {
  kButtonButton = 0,
  kButtonSubmit = 1,
  kButtonReset = 2,
  kButtonSelectList = 3,
  kFieldset = 4,
  kInputButton = 5,
  kInputCheckbox = 6,
  kInputColor = 7,
  kInputDate = 8,
  kInputDatetimeLocal = 9,
  kInputEmail = 10,
  kInputFile = 11,
  kInputHidden = 12,
  kInputImage = 13,
  kInputMonth = 14,
  kInputNumber = 15,
  kInputPassword = 16,
  kInputRadio = 17,
  kInputRange = 18,
  kInputReset = 19,
  kInputSearch = 20,
  kInputSubmit = 21,
  kInputTelephone = 22,
  kInputText = 23,
  kInputTime = 24,
  kInputUrl = 25,
  kInputWeek = 26,
  kOutput = 27,
  kSelectOne = 28,
  kSelectMultiple = 29,
  kSelectList = 30,
  kTextArea = 31,
  // Must follow the last kind when one is appended: at 31, a table indexed by kind needs 32
  // entries.
  kMaxValue = kTextArea,
};

}  // namespace blink::mojom

#endif  // BLINK_PUBLIC_MOJOM_FORMS_FORM_CONTROL_TYPE_H_
