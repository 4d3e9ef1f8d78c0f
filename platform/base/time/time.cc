/*
 * Reads the system clocks and converts microsecond counts to and from C time structures, doubles
 * and calendar fields. The conversions share a few helpers on plain int64 values, and the classes
 * mostly wrap their results. Whole-unit conversions of absolute times round down rather than
 * toward zero, so that moments before 1970 fall in the right second, hour and day. UTC calendar
 * fields are computed by arithmetic alone, while local ones go through the C library and its time
 * zone.
 */
#include "base/time/time.h"

#include <sys/time.h>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

namespace base {

namespace {

// Returns 0 when the clock cannot be read. The three Now() methods turn a 0 into 1, so they do not
// return a null time.
int64_t ClockNowMicros(clockid_t clock) {
  timespec ts;
  if (clock_gettime(clock, &ts) != 0)
    return 0;
  return static_cast<int64_t>(ts.tv_sec) * TimeDelta::kMicrosecondsPerSecond +
         ts.tv_nsec / 1000;
}

int64_t TimeSpecToMicros(const timespec& ts) {
  int64_t us = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(ts.tv_sec),
                             TimeDelta::kMicrosecondsPerSecond, &us)) {
    // Returns at once instead of adding the nanoseconds, which would lift a saturated minimum off
    // the limit and make it look finite.
    return ts.tv_sec > 0 ? time_internal::kInt64Max : time_internal::kInt64Min;
  }
  return time_internal::SaturatedAdd(us, ts.tv_nsec / 1000);
}

timespec MicrosToTimeSpec(int64_t us) {
  timespec ts;
  // The infinities become the extreme time_t values. Multiplying those back in TimeSpecToMicros()
  // overflows, so they return as the same infinities.
  if (us == time_internal::kInt64Max) {
    ts.tv_sec = std::numeric_limits<time_t>::max();
    ts.tv_nsec = 999999999;
    return ts;
  }
  if (us == time_internal::kInt64Min) {
    ts.tv_sec = std::numeric_limits<time_t>::min();
    ts.tv_nsec = 0;
    return ts;
  }
  int64_t secs = us / TimeDelta::kMicrosecondsPerSecond;
  int64_t rem = us % TimeDelta::kMicrosecondsPerSecond;
  // tv_nsec must be non-negative.
  if (rem < 0) {
    // Borrows one second. For -1500000 us the division gives -1 s and -500000 us; this turns it
    // into -2 s and +500000 us, which is the same moment.
    --secs;
    rem += TimeDelta::kMicrosecondsPerSecond;
  }
  ts.tv_sec = static_cast<time_t>(secs);
  ts.tv_nsec = static_cast<long>(rem * 1000);
  return ts;
}

// Days since 1970-01-01 for a proleptic Gregorian civil date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  y -= m <= 2;
  // An era is 400 years, after which the calendar repeats. The -399 makes the division round down
  // for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // March to July have 153 days, and the 31/30 pattern repeats from August, so (153 * mp + 2) / 5
  // is the number of days before month mp, with March as 0: 0, 31, 61 and so on.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 moves the origin to 1970. For 1970-01-01: y = 1969, era =
  // 4, yoe = 369, doy = 306, doe = 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil(), with the same March-based years and eras. Day 0 gives era 4, doe
// 135080, yoe 369, doy 306 and mp 10, which is January 1; the final step adds the year back,
// giving 1970.
void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term is 1 only on the final day of an
  // era, a February 29 that would otherwise be counted into a 401st year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  *year = static_cast<int>(y + (m <= 2));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

// Rounds toward negative infinity, where C++ division rounds toward zero. FloorDiv(-1, 1000) is
// -1, not 0, so one microsecond before the epoch lies in millisecond -1. `b` must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0)))
    --q;
  return q;
}

// `month` must be 1 to 12, since it indexes the table directly. FromUTCExploded() checks the month
// first and relies on || stopping there.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  if (month == 2) {
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
  }
  return kDays[month - 1];
}

}  // namespace

// TimeDelta -------------------------------------------------------------------

TimeDelta TimeDelta::FromTimeSpec(const timespec& ts) {
  return TimeDelta(TimeSpecToMicros(ts));
}

timespec TimeDelta::ToTimeSpec() const {
  return MicrosToTimeSpec(delta_);
}

std::ostream& operator<<(std::ostream& os, TimeDelta delta) {
  if (delta.is_max())
    return os << "inf s";
  if (delta.is_min())
    return os << "-inf s";
  return os << delta.InSecondsF() << " s";
}

// Time ------------------------------------------------------------------------

Time Time::Now() {
  int64_t us = ClockNowMicros(CLOCK_REALTIME);
  // A wall clock reading exactly at the epoch would look unset.
  return Time(us == 0 ? 1 : us);
}

Time Time::FromSecondsSinceUnixEpoch(double dt) {
  if (dt == 0 || std::isnan(dt))
    return Time();
  // Infinite and oversized products are clamped to Max() or Min(). Fractions of a microsecond are
  // cut off.
  return Time(time_internal::ClampDoubleToInt64(dt * 1e6));
}

double Time::InSecondsFSinceUnixEpoch() const {
  if (is_null())
    return 0;
  if (is_max())
    return std::numeric_limits<double>::infinity();
  if (is_min())
    return -std::numeric_limits<double>::infinity();
  return static_cast<double>(us_) / 1e6;
}

Time Time::FromMillisecondsSinceUnixEpoch(double ms_since_epoch) {
  if (std::isnan(ms_since_epoch))
    return Time();
  return Time(time_internal::ClampDoubleToInt64(ms_since_epoch * 1e3));
}

double Time::InMillisecondsFSinceUnixEpoch() const {
  if (is_max())
    return std::numeric_limits<double>::infinity();
  if (is_min())
    return -std::numeric_limits<double>::infinity();
  return static_cast<double>(us_) / 1e3;
}

int64_t Time::InMillisecondsSinceUnixEpoch() const {
  // An infinity keeps its raw limit value; dividing it would give an ordinary number of
  // milliseconds.
  if (is_inf())
    return us_;
  return FloorDiv(us_, TimeDelta::kMicrosecondsPerMillisecond);
}

Time Time::FromTimeT(time_t tt) {
  if (tt == 0)
    return Time();
  if (tt == std::numeric_limits<time_t>::max())
    return Max();
  return Time(time_internal::SaturatedMul(static_cast<int64_t>(tt),
                                          kMicrosecondsPerSecond));
}

time_t Time::ToTimeT() const {
  if (is_null())
    return 0;
  if (is_max())
    return std::numeric_limits<time_t>::max();
  if (is_min())
    return std::numeric_limits<time_t>::min();
  return static_cast<time_t>(FloorDiv(us_, kMicrosecondsPerSecond));
}

Time Time::FromTimeSpec(const timespec& ts) {
  return Time(TimeSpecToMicros(ts));
}

timespec Time::ToTimeSpec() const {
  return MicrosToTimeSpec(us_);
}

Time Time::FromTimeVal(const struct timeval& tv) {
  if (tv.tv_sec == 0 && tv.tv_usec == 0)
    return Time();
  int64_t us = time_internal::SaturatedMul(static_cast<int64_t>(tv.tv_sec),
                                           kMicrosecondsPerSecond);
  return Time(time_internal::SaturatedAdd(us, tv.tv_usec));
}

bool Time::Exploded::HasValidValues() const {
  // Looks at each field on its own, so February 31 passes here although FromUTCExploded() rejects
  // it. That method in turn ignores day_of_week.
  return month >= 1 && month <= 12 && day_of_week >= 0 && day_of_week <= 6 &&
         day_of_month >= 1 && day_of_month <= 31 && hour >= 0 && hour <= 23 &&
         minute >= 0 && minute <= 59 && second >= 0 && second <= 60 &&
         millisecond >= 0 && millisecond <= 999;
}

void Time::UTCExplode(Exploded* exploded) const {
  const int64_t ms = InMillisecondsSinceUnixEpoch();
  const int64_t ms_per_day = TimeDelta::kMicrosecondsPerDay / 1000;
  const int64_t days = FloorDiv(ms, ms_per_day);
  // Lies between 0 and 86399999 even before 1970, because `days` was rounded down. The hour,
  // minute and second below therefore come out non-negative.
  int64_t ms_of_day = ms - days * ms_per_day;
  CivilFromDays(days, &exploded->year, &exploded->month,
                &exploded->day_of_month);
  // 1970-01-01 was a Thursday.
  int64_t dow = (days + 4) % 7;
  // The remainder takes the sign of `days + 4`. Day -5 gives -1, which becomes 6, a Saturday.
  exploded->day_of_week = static_cast<int>(dow < 0 ? dow + 7 : dow);
  exploded->hour = static_cast<int>(ms_of_day / 3600000);
  ms_of_day %= 3600000;
  exploded->minute = static_cast<int>(ms_of_day / 60000);
  ms_of_day %= 60000;
  exploded->second = static_cast<int>(ms_of_day / 1000);
  exploded->millisecond = static_cast<int>(ms_of_day % 1000);
}

void Time::LocalExplode(Exploded* exploded) const {
  const int64_t ms = InMillisecondsSinceUnixEpoch();
  time_t seconds = static_cast<time_t>(FloorDiv(ms, 1000));
  struct tm tm_local;
  // Falls back to UTC fields when the C library cannot convert the value, for example when the
  // year does not fit its int field.
  if (!localtime_r(&seconds, &tm_local)) {
    UTCExplode(exploded);
    return;
  }
  exploded->year = tm_local.tm_year + 1900;
  exploded->month = tm_local.tm_mon + 1;
  exploded->day_of_week = tm_local.tm_wday;
  exploded->day_of_month = tm_local.tm_mday;
  exploded->hour = tm_local.tm_hour;
  exploded->minute = tm_local.tm_min;
  exploded->second = tm_local.tm_sec;
  // Taken from the floored second to match `seconds` above: ms = -1 gives -1 + 1000 = 999.
  exploded->millisecond = static_cast<int>(ms - FloorDiv(ms, 1000) * 1000);
}

bool Time::FromUTCExploded(const Exploded& exploded, Time* time) {
  *time = Time();
  if (exploded.month < 1 || exploded.month > 12 || exploded.day_of_month < 1 ||
      exploded.day_of_month > DaysInMonth(exploded.year, exploded.month) ||
      exploded.hour < 0 || exploded.hour > 23 || exploded.minute < 0 ||
      exploded.minute > 59 || exploded.second < 0 || exploded.second > 60 ||
      exploded.millisecond < 0 || exploded.millisecond > 999) {
    return false;
  }
  const int64_t days =
      DaysFromCivil(exploded.year, exploded.month, exploded.day_of_month);
  // Second 60 is accepted and simply carries over, so 23:59:60 yields the same time as 00:00:00 on
  // the next day.
  const int64_t ms =
      ((days * 24 + exploded.hour) * 60 + exploded.minute) * 60000 +
      static_cast<int64_t>(exploded.second) * 1000 + exploded.millisecond;
  *time = Time(ms * 1000);
  return true;
}

bool Time::FromLocalExploded(const Exploded& exploded, Time* time) {
  *time = Time();
  // Used only for the range checks. mktime() would otherwise accept February 30 and quietly move
  // it into March.
  Time utc;
  if (!FromUTCExploded(exploded, &utc))
    return false;
  struct tm tm_local = {};
  tm_local.tm_year = exploded.year - 1900;
  tm_local.tm_mon = exploded.month - 1;
  tm_local.tm_mday = exploded.day_of_month;
  tm_local.tm_hour = exploded.hour;
  tm_local.tm_min = exploded.minute;
  tm_local.tm_sec = exploded.second;
  // Asks mktime() to work out whether daylight saving time applies; Exploded has no field for it.
  tm_local.tm_isdst = -1;
  // -1 is also the valid result for one second before the epoch, so errno has to tell the two
  // apart and must be cleared first.
  errno = 0;
  time_t seconds = mktime(&tm_local);
  if (seconds == -1 && errno != 0)
    return false;
  *time = Time(time_internal::SaturatedAdd(
      time_internal::SaturatedMul(static_cast<int64_t>(seconds),
                                  kMicrosecondsPerSecond),
      static_cast<int64_t>(exploded.millisecond) * 1000));
  return true;
}

std::ostream& operator<<(std::ostream& os, Time time) {
  if (time.is_max())
    return os << "Time::Max()";
  if (time.is_min())
    return os << "Time::Min()";
  Time::Exploded e;
  time.UTCExplode(&e);
  const int64_t us = time.ToInternalValue();
  // Computed from the raw value because Exploded stops at milliseconds. Flooring matches
  // UTCExplode(): -1 us prints as second 59.999999 of 1969.
  const int64_t us_of_second =
      us - FloorDiv(us, TimeDelta::kMicrosecondsPerSecond) *
               TimeDelta::kMicrosecondsPerSecond;
  char buf[64];
  snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%06" PRId64 " UTC",
           e.year, e.month, e.day_of_month, e.hour, e.minute, e.second,
           us_of_second);
  return os << buf;
}

// TimeTicks -------------------------------------------------------------------

TimeTicks TimeTicks::Now() {
  int64_t us = ClockNowMicros(CLOCK_MONOTONIC);
  // Zero is reserved for "null"; the monotonic clock never reads zero in
  // practice, but do not let it alias.
  return TimeTicks(us == 0 ? 1 : us);
}

TimeTicks TimeTicks::FromTimeSpec(const timespec& ts) {
  return TimeTicks(TimeSpecToMicros(ts));
}

std::ostream& operator<<(std::ostream& os, TimeTicks ticks) {
  return os << ticks.ToInternalValue() << " bogo-microseconds";
}

// ThreadTicks -----------------------------------------------------------------

ThreadTicks ThreadTicks::Now() {
  int64_t us = ClockNowMicros(CLOCK_THREAD_CPUTIME_ID);
  return ThreadTicks(us == 0 ? 1 : us);
}

std::ostream& operator<<(std::ostream& os, ThreadTicks ticks) {
  return os << ticks.ToInternalValue() << " bogo-thread-microseconds";
}

}  // namespace base
