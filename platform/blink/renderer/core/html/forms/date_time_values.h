#ifndef BLINK_RENDERER_CORE_HTML_FORMS_DATE_TIME_VALUES_H_
#define BLINK_RENDERER_CORE_HTML_FORMS_DATE_TIME_VALUES_H_

// The values of date and time inputs (date, month, week, time,
// datetime-local) as the HTML standard writes them, and the numbers they
// stand for: milliseconds since 1970-01-01T00:00Z (date, week: its
// Monday, datetime-local: read as UTC), milliseconds since midnight
// (time), months since January 1970 (month).

#include <optional>
#include <string>

namespace blink {

bool IsDateTimeInputType(const std::string& type);
std::optional<double> ParseDateTimeValue(const std::string& type,
                                         const std::string& text);
// The value string of `number` (rounded down to a whole millisecond);
// empty when it is out of the years 1 to 275760.
std::string SerializeDateTimeValue(const std::string& type, double number);
// A valid value as it stands (datetime-local normalized); else empty.
std::string SanitizeDateTimeValue(const std::string& type,
                                  const std::string& text);
// The step's unit in the type's numbers, and the step without a step
// attribute, in those units.
double DateTimeStepScale(const std::string& type);
double DateTimeDefaultStep(const std::string& type);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_FORMS_DATE_TIME_VALUES_H_
