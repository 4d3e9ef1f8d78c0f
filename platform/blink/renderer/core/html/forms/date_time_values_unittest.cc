#include "blink/renderer/core/html/forms/date_time_values.h"

#include <cmath>
#include <limits>
#include <string>

#include "gtest/gtest.h"

namespace blink {
namespace {

// [type, text, the number it stands for (NaN: not a valid value), the
// value it sanitizes to].
struct Case {
  const char* type;
  const char* text;
  double number;
  const char* sanitized;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const Case kCases[] = {
    {"date", "1970-01-01", 0, "1970-01-01"},
    {"date", "2024-02-29", 1709164800000, "2024-02-29"},
    {"date", "2023-02-29", kNaN, ""},  // not a leap year
    {"date", "0001-01-01", -62135596800000, "0001-01-01"},
    {"date", "275760-09-13", 8640000000000000, "275760-09-13"},
    {"date", "275760-09-14", kNaN, ""},  // past the last Date
    {"date", "0000-01-01", kNaN, ""},
    {"date", "2024-1-05", kNaN, ""},
    {"date", " 2024-01-05", kNaN, ""},
    {"month", "1970-01", 0, "1970-01"},
    {"month", "2024-03", 650, "2024-03"},
    {"month", "1969-12", -1, "1969-12"},
    {"month", "2024-13", kNaN, ""},
    {"week", "1970-W01", -259200000, "1970-W01"},  // Monday 1969-12-29
    {"week", "2020-W53", 1609113600000, "2020-W53"},  // 2020 has 53 weeks
    {"week", "2021-W53", kNaN, ""},
    {"week", "2024-W00", kNaN, ""},
    {"time", "00:00", 0, "00:00"},
    {"time", "23:59:59.999", 86399999, "23:59:59.999"},
    {"time", "12:30:05.5", 45005500, "12:30:05.5"},
    {"time", "24:00", kNaN, ""},
    {"time", "12:60", kNaN, ""},
    {"time", "12:30:05.1234", kNaN, ""},
    {"datetime-local", "1970-01-01T00:00", 0, "1970-01-01T00:00"},
    // A space for T and zero seconds are normalized away.
    {"datetime-local", "2024-05-06 07:08:00", 1714979280000, "2024-05-06T07:08"},
    {"datetime-local", "2024-05-06T07:08:09.010", 1714979289010, "2024-05-06T07:08:09.01"},
    {"datetime-local", "2024-05-06", kNaN, ""},
    {"datetime-local", "2024-05-06T07:08Z", kNaN, ""},
};

TEST(DateTimeValuesTest, ValuesParseToTheirNumbersAndSanitize) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.text);
    std::optional<double> number = ParseDateTimeValue(c.type, c.text);
    if (std::isnan(c.number)) {
      EXPECT_FALSE(number.has_value());
    } else {
      ASSERT_TRUE(number.has_value());
      EXPECT_EQ(*number, c.number);
    }
    EXPECT_EQ(SanitizeDateTimeValue(c.type, c.text), c.sanitized);
  }
}

TEST(DateTimeValuesTest, NumbersSerializeBackToTheirValues) {
  for (const Case& c : kCases) {
    if (std::isnan(c.number)) continue;
    SCOPED_TRACE(std::string(c.type) + " " + c.text);
    EXPECT_EQ(SerializeDateTimeValue(c.type, c.number), c.sanitized);
  }
  // Within a week, any day serializes to it; a time wraps around midnight;
  // past the last year there is no value.
  EXPECT_EQ(SerializeDateTimeValue("week", 1609113600000 + 6 * 86400000.0), "2020-W53");
  EXPECT_EQ(SerializeDateTimeValue("week", 1609113600000 + 7 * 86400000.0), "2021-W01");
  EXPECT_EQ(SerializeDateTimeValue("time", 86400000 + 60000), "00:01");
  EXPECT_EQ(SerializeDateTimeValue("date", 8640000000000000 + 86400000.0), "");
  EXPECT_EQ(SerializeDateTimeValue("date", kNaN), "");
}

}  // namespace
}  // namespace blink
