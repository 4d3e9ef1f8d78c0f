// HTMLInputElement.valueAsNumber and valueAsDate: the value read and set
// as the number (or the Date) it stands for; showPicker().

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

#include "blink/bindings/v8_custom.h"
#include "blink/renderer/bindings/core/v8_binding.h"
#include "blink/renderer/core/dom/custom_element.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/html/forms/date_time_values.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"

namespace blink {
namespace custom {

namespace {

// Date and time types go through their own parser, number and range through strtod, and other
// types have no numeric value. Callers get nullopt both for an unsupported type and for text that
// does not parse.
std::optional<double> NumberOfValue(const HTMLInputElement& input) {
  const std::string type = input.type();
  const std::string value = input.value();
  if (IsDateTimeInputType(type)) return ParseDateTimeValue(type, value);
  if (type != "number" && type != "range") return std::nullopt;
  char* end = nullptr;
  const double d = std::strtod(value.c_str(), &end);
  // The whole text has to be a number: for "12px" strtod stops at the p, so end falls short and
  // the result is nullopt. Empty text needs its own test because end then equals the end of the
  // string. "1e999" overflows to infinity and is dropped by isfinite.
  if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(d))
    return std::nullopt;
  return d;
}

// Milliseconds since the epoch a valueAsDate stands for (months: their
// first day).
std::optional<double> DateMs(const std::string& type, double number) {
  // Only a month's number is not already in milliseconds. It is turned into text such as
  // "2024-03", completed to "2024-03-01" and parsed again as a date.
  if (type != "month") return number;
  std::string text = SerializeDateTimeValue("month", std::floor(number));
  if (text.empty()) return std::nullopt;
  return ParseDateTimeValue("date", text + "-01");
}

// A null result means the exception has already been thrown, so callers return at once and throw
// nothing more.
HTMLInputElement* Input(const v8::FunctionCallbackInfo<v8::Value>& info) {
  auto* input = bindings::ToImpl<HTMLInputElement>(info.Holder());
  if (!input) bindings::ThrowIllegalInvocation(info.GetIsolate());
  return input;
}

// Shared by the valueAsNumber and valueAsDate setters. The caller's property name in what goes
// into the error messages and also selects the word Date or Number in the last one.
void SetFromNumber(const v8::FunctionCallbackInfo<v8::Value>& info,
                   HTMLInputElement& input, double number, const char* what) {
  v8::Isolate* isolate = info.GetIsolate();
  const std::string type = input.type();
  ExceptionState es;
  std::string value;
  if (IsDateTimeInputType(type)) {
    // For date and time types NaN and both infinities clear the field. For number and range below,
    // only NaN clears it and an infinity throws a TypeError.
    value = std::isfinite(number) ? SerializeDateTimeValue(type, number) : "";
  } else if (type == "number" || type == "range") {
    if (!std::isfinite(number)) {
      if (std::isnan(number)) {
        value.clear();
      } else {
        bindings::ThrowTypeError(isolate, std::string("Failed to set the '") + what +
                                              "' property on 'HTMLInputElement': The value provided is infinite.");
        return;
      }
    } else {
      char buffer[64] = {};
      // The shortest form that reads back the same.
      for (int precision = 1; precision <= 17; ++precision) {
        // For 1234 the passes give 1e+03, 1.2e+03 and 1.23e+03, which read back as other numbers,
        // then 1234, which matches and ends the loop. Seventeen significant digits are enough for
        // any finite double, so the last pass matches at the latest.
        snprintf(buffer, sizeof buffer, "%.*g", precision, number);
        if (std::strtod(buffer, nullptr) == number) break;
      }
      value = buffer;
    }
  } else {
    bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kInvalidStateError,
        std::string("Failed to set the '") + what +
            "' property on 'HTMLInputElement': This input element does not support " +
            (std::string(what) == "valueAsDate" ? "Date" : "Number") + " values.");
    return;
  }
  CustomElement::ReactionsScope reactions;
  input.setValue(value, es);
}

}  // namespace

void HTMLInputElement_valueAsNumber_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  HTMLInputElement* input = Input(info);
  if (!input) return;
  std::optional<double> number = NumberOfValue(*input);
  // Script sees NaN for an empty value, an unparsable one and a type without numbers alike.
  bindings::SetReturn(info, number.value_or(std::numeric_limits<double>::quiet_NaN()));
}

void HTMLInputElement_valueAsNumber_Setter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  HTMLInputElement* input = Input(info);
  if (!input) return;
  v8::Isolate* isolate = info.GetIsolate();
  double number = 0;
  // Conversion can run script or throw, for instance on a Symbol. The exception is then pending
  // and the value stays untouched.
  if (!info[0]->NumberValue(isolate->GetCurrentContext()).To(&number)) return;
  SetFromNumber(info, *input, number, "valueAsNumber");
}

void HTMLInputElement_valueAsDate_Getter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  HTMLInputElement* input = Input(info);
  if (!input) return;
  v8::Isolate* isolate = info.GetIsolate();
  const std::string type = input->type();
  // datetime-local is left out, so its valueAsDate reads as null although valueAsNumber can give a
  // number.
  std::optional<double> number =
      IsDateTimeInputType(type) && type != "datetime-local"
          ? NumberOfValue(*input)
          : std::nullopt;
  std::optional<double> ms = number ? DateMs(type, *number) : std::nullopt;
  v8::Local<v8::Value> date;
  if (!ms || !v8::Date::New(isolate->GetCurrentContext(), *ms).ToLocal(&date)) {
    info.GetReturnValue().SetNull();
    return;
  }
  info.GetReturnValue().Set(date);
}

void HTMLInputElement_valueAsDate_Setter(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  HTMLInputElement* input = Input(info);
  if (!input) return;
  v8::Isolate* isolate = info.GetIsolate();
  const std::string type = input->type();
  if (!IsDateTimeInputType(type) || type == "datetime-local") {
    SetFromNumber(info, *input, 0, "valueAsDate");
    return;
  }
  // NaN is the "no date" value: null leaves it in place and an invalid Date yields it too, and
  // both end up clearing the field. Undefined is neither a Date nor null, so it gets the
  // TypeError.
  double ms = std::numeric_limits<double>::quiet_NaN();
  if (info[0]->IsDate()) {
    ms = info[0].As<v8::Date>()->ValueOf();
  } else if (!info[0]->IsNull()) {
    bindings::ThrowTypeError(isolate,
                             "Failed to set the 'valueAsDate' property on 'HTMLInputElement': "
                             "The provided value is not a Date.");
    return;
  }
  double number = ms;
  // A month field needs a month number, not milliseconds. The date text, say "2024-03-15", loses
  // its last three characters and "2024-03" is parsed as a month. If that fails, NaN clears the
  // field.
  if (type == "month" && std::isfinite(ms)) {
    const std::string date = SerializeDateTimeValue("date", ms);
    std::optional<double> months = ParseDateTimeValue("month", date.substr(0, date.size() - 3));
    number = months.value_or(std::numeric_limits<double>::quiet_NaN());
  }
  SetFromNumber(info, *input, number, "valueAsDate");
}

void HTMLInputElement_showPicker_Method(
    const v8::FunctionCallbackInfo<v8::Value>& info) {
  HTMLInputElement* input = Input(info);
  if (!input) return;
  v8::Isolate* isolate = info.GetIsolate();
  const std::string prefix = "Failed to execute 'showPicker' on 'HTMLInputElement': ";
  const std::string type = input->type();
  // The readonly attribute does not make file and color inputs immutable, so those two can still
  // open their pickers.
  const bool read_only = input->FastHasAttribute("readonly") && type != "file" &&
                         type != "color";
  // This test comes before the gesture test, so a disabled control reports InvalidStateError even
  // when there was no user gesture.
  if (input->IsDisabledFormControl() || read_only) {
    bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kInvalidStateError,
        prefix + "HTMLInputElement::showPicker() cannot be used on immutable controls.");
    return;
  }
  DocumentClient* client = input->GetDocument().client();
  // A document without a client cannot show a picker and gets the same NotAllowedError as a
  // missing gesture.
  if (!client || !client->HasUserActivation()) {
    bindings::ThrowDOMException(
        isolate, DOMExceptionCode::kNotAllowedError,
        prefix + "HTMLInputElement::showPicker() requires a user gesture.");
    return;
  }
  // Types outside these branches have passed the checks above and simply return, without asking
  // the client for anything.
  if (type == "file")
    client->FileChooserRequested(*input);
  else if (type == "color")
    client->ColorChooserRequested(*input);
  else if (type == "date" || type == "month" || type == "week" || type == "time")
    client->DateChooserRequested(*input);
}

}  // namespace custom
}  // namespace blink
