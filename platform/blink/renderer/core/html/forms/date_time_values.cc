/*
 * Converts the text of date, month, week, time and datetime-local inputs to numbers and back.
 * Dates, weeks and local date-times count milliseconds from 1970-01-01, months count from January
 * 1970, and times count milliseconds from midnight. Parsing reads fields strictly from left to
 * right and needs the whole text to match; serializing rounds down to a whole unit and splits it
 * into calendar fields. Both directions share the same day-number arithmetic, and the functions
 * keep no state between calls.
 */
#include "blink/renderer/core/html/forms/date_time_values.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace blink {

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr double kMsPerWeek = 7 * kMsPerDay;
constexpr int kMaxYear = 275760;

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must already be in 1 to 12, as it indexes the table.
int DaysInMonth(int64_t y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to y-m-d (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day last. For 1970-01-01 y becomes 1969, era
  // 4, yoe 369, doy 306 and doe 135080, so the result is 584388 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Division truncates toward zero, so the shift by 399 makes it round down for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. Day 59 gives era 4, doe 135139, yoe 370, doy 0 and mp 0, which is
// 1970-03-01.
void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

// A reader of the strict digit forms.
struct Reader {
  // Only a reference, so the text must outlive the reader.
  const std::string& s;
  size_t i = 0;
  bool Digits(size_t min, size_t max, int64_t* out) {
    size_t start = i;
    int64_t v = 0;
    while (i < s.size() && i - start < max && s[i] >= '0' && s[i] <= '9')
      v = v * 10 + (s[i++] - '0');
    *out = v;
    // Digits already read stay consumed on failure, so callers must give up rather than try
    // another form. The max bound also keeps v from overflowing.
    return i - start >= min;
  }
  // A mismatch consumes nothing, which lets callers probe for optional parts.
  bool Char(char c) {
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool AtEnd() const { return i == s.size(); }
};

bool ReadYearMonth(Reader& r, int64_t* y, int* m) {
  int64_t month;
  if (!r.Digits(4, 6, y) || *y < 1 || *y > kMaxYear || !r.Char('-') ||
      !r.Digits(2, 2, &month) || month < 1 || month > 12)
    return false;
  *m = static_cast<int>(month);
  return true;
}

bool ReadDate(Reader& r, int64_t* y, int* m, int* d) {
  int64_t day;
  // The day is checked last because its limit depends on the year and month just read: 2023-02-29
  // fails, 2024-02-29 passes.
  if (!ReadYearMonth(r, y, m) || !r.Char('-') || !r.Digits(2, 2, &day) ||
      day < 1 || day > DaysInMonth(*y, *m))
    return false;
  *d = static_cast<int>(day);
  return true;
}

// HH:MM[:SS[.s{1,3}]] in milliseconds.
bool ReadTime(Reader& r, double* ms) {
  int64_t h, mi, sec = 0, frac = 0;
  if (!r.Digits(2, 2, &h) || h > 23 || !r.Char(':') || !r.Digits(2, 2, &mi) ||
      mi > 59)
    return false;
  if (r.Char(':')) {
    if (!r.Digits(2, 2, &sec) || sec > 59) return false;
    if (r.Char('.')) {
      const size_t start = r.i;
      if (!r.Digits(1, 3, &frac)) return false;
      // Scales by the number of digits read, leading zeros included: ".5" becomes 500 and ".05"
      // becomes 50.
      for (size_t n = r.i - start; n < 3; ++n) frac *= 10;
    }
  }
  *ms = static_cast<double>(((h * 60 + mi) * 60 + sec) * 1000 + frac);
  return true;
}

// Weeks in ISO year y: 53 when it starts on a Thursday, or on a
// Wednesday in a leap year.
int WeeksInYear(int64_t y) {
  const int64_t jan1 = DaysFromCivil(y, 1, 1);
  // Day 0 was a Thursday, hence the 3; adding 7 keeps the sum positive for days before 1970. 2020
  // began on day 18262, which gives 2, a Wednesday, and as a leap year it has 53 weeks.
  const int weekday = static_cast<int>(((jan1 % 7) + 7 + 3) % 7);  // 0 Monday
  return weekday == 3 || (weekday == 2 && IsLeap(y)) ? 53 : 52;
}

// Days from 1970-01-01 to the Monday of week 1 of ISO year y.
int64_t FirstMonday(int64_t y) {
  // January 4 is in week 1 of every ISO year. In 2020 it was a Saturday, so week 1 began five days
  // earlier, on 2019-12-30.
  const int64_t jan4 = DaysFromCivil(y, 1, 4);
  const int weekday = static_cast<int>(((jan4 % 7) + 7 + 3) % 7);
  return jan4 - weekday;
}

// The width is a minimum: years above 9999 keep all their digits.
std::string Pad(int64_t v, int width) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, "%0*lld", width, static_cast<long long>(v));
  return buffer;
}

std::string TimeString(double ms_of_day) {
  const int64_t ms = static_cast<int64_t>(ms_of_day);
  const int64_t h = ms / 3600000, mi = ms / 60000 % 60, sec = ms / 1000 % 60,
                frac = ms % 1000;
  std::string out = Pad(h, 2) + ":" + Pad(mi, 2);
  // Seconds are written even when zero if a fraction follows, since a fraction cannot stand
  // without them. 36330500 gives "10:05:30.5".
  if (sec || frac) out += ":" + Pad(sec, 2);
  if (frac) {
    std::string f = Pad(frac, 3);
    while (f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out;
}

// The last moment a Date holds.
constexpr double kMaxMs = 8.64e15;

std::string DateString(int64_t days) {
  // An empty string means there is no valid date; the datetime-local branch below relies on that.
  if (days * kMsPerDay > kMaxMs || days * kMsPerDay < -kMaxMs) return std::string();
  int64_t y;
  int m, d;
  CivilFromDays(days, &y, &m, &d);
  if (y < 1 || y > kMaxYear) return std::string();
  return Pad(y, 4) + "-" + Pad(m, 2) + "-" + Pad(d, 2);
}

}  // namespace

bool IsDateTimeInputType(const std::string& type) {
  return type == "date" || type == "month" || type == "week" ||
         type == "time" || type == "datetime-local";
}

std::optional<double> ParseDateTimeValue(const std::string& type,
                                         const std::string& text) {
  Reader r{text};
  int64_t y;
  int m, d;
  double ms;
  if (type == "date") {
    if (!ReadDate(r, &y, &m, &d) || !r.AtEnd() ||
        DaysFromCivil(y, m, d) * kMsPerDay > kMaxMs)
      return std::nullopt;
    return DaysFromCivil(y, m, d) * kMsPerDay;
  }
  if (type == "month") {
    if (!ReadYearMonth(r, &y, &m) || !r.AtEnd()) return std::nullopt;
    // 1970-01 is 0, 1969-12 is -1 and 2024-03 is 650.
    return static_cast<double>((y - 1970) * 12 + (m - 1));
  }
  if (type == "week") {
    int64_t week;
    if (!r.Digits(4, 6, &y) || y < 1 || y > kMaxYear || !r.Char('-') ||
        !r.Char('W') || !r.Digits(2, 2, &week) || week < 1 ||
        week > WeeksInYear(y) || !r.AtEnd())
      return std::nullopt;
    // 2020-W01 starts on day 18260, so it gives 1577664000000.
    return (FirstMonday(y) + (week - 1) * 7) * kMsPerDay;
  }
  if (type == "time") {
    if (!ReadTime(r, &ms) || !r.AtEnd()) return std::nullopt;
    return ms;
  }
  if (type == "datetime-local") {
    if (!ReadDate(r, &y, &m, &d) || !(r.Char('T') || r.Char(' ')) ||
        !ReadTime(r, &ms) || !r.AtEnd())
      return std::nullopt;
    return DaysFromCivil(y, m, d) * kMsPerDay + ms;
  }
  return std::nullopt;
}

std::string SerializeDateTimeValue(const std::string& type, double number) {
  if (!std::isfinite(number)) return std::string();
  const double whole = std::floor(number);
  // Floor, not truncation: -1 ms belongs to day -1, 1969-12-31.
  if (type == "date") return DateString(static_cast<int64_t>(std::floor(whole / kMsPerDay)));
  if (type == "month") {
    const int64_t months = static_cast<int64_t>(whole);
    // Subtracting 11 makes the division round down for negative counts: -1 gives 1969, and then
    // month 12.
    const int64_t y = 1970 + (months >= 0 ? months / 12 : (months - 11) / 12);
    const int64_t m = months - (y - 1970) * 12 + 1;
    if (y < 1 || y > kMaxYear) return std::string();
    return Pad(y, 4) + "-" + Pad(m, 2);
  }
  if (type == "week") {
    const int64_t days = static_cast<int64_t>(std::floor(whole / kMsPerDay));
    int64_t y, cy;
    int m, d;
    CivilFromDays(days, &cy, &m, &d);
    // The ISO year may be the calendar year before or after.
    y = cy + 1;
    while (y >= cy - 1 && FirstMonday(y) > days) --y;
    if (y < 1 || y > kMaxYear) return std::string();
    // The loop has settled on the latest ISO year whose first Monday is not after the day.
    // 2019-12-30 becomes 2020-W01, while 2021-01-01 falls before that year's first Monday and
    // becomes 2020-W53.
    const int64_t week = (days - FirstMonday(y)) / 7 + 1;
    return Pad(y, 4) + "-W" + Pad(week, 2);
  }
  if (type == "time") {
    double ms = std::fmod(whole, kMsPerDay);
    // fmod keeps the sign of its argument, so negative times wrap into the day before: -1 becomes
    // 23:59:59.999.
    if (ms < 0) ms += kMsPerDay;
    return TimeString(ms);
  }
  if (type == "datetime-local") {
    const int64_t days = static_cast<int64_t>(std::floor(whole / kMsPerDay));
    const std::string date = DateString(days);
    if (date.empty()) return date;
    // As days was rounded down, the remainder is not negative even before 1970.
    return date + "T" + TimeString(whole - days * kMsPerDay);
  }
  return std::string();
}

std::string SanitizeDateTimeValue(const std::string& type,
                                  const std::string& text) {
  std::optional<double> number = ParseDateTimeValue(type, text);
  // Other types keep their text as typed, but "2024-01-01 10:00:00" becomes "2024-01-01T10:00".
  if (!number) return std::string();
  // A valid normalized local date and time string (T, no zero seconds).
  return type == "datetime-local" ? SerializeDateTimeValue(type, *number) : text;
}

// The scale is in the units ParseDateTimeValue returns for the type, which for month is whole
// months.
double DateTimeStepScale(const std::string& type) {
  if (type == "date") return kMsPerDay;
  if (type == "week") return kMsPerWeek;
  if (type == "month") return 1;
  return 1000;  // time, datetime-local: steps are in seconds.
}

double DateTimeDefaultStep(const std::string& type) {
  // 60 at a scale of 1000 makes 60000 ms, one minute; the other types step by one day, week or
  // month.
  return type == "time" || type == "datetime-local" ? 60 : 1;
}

}  // namespace blink
