/*
 * Defines a span of time and three kinds of points in time, each held as one int64 of microseconds
 * whose two limit values mean infinity. The point classes derive from a template that takes the
 * class itself as its parameter, so two points of one clock subtract to a span, a point plus a
 * span stays on its clock, and mixing clocks does not compile. Point arithmetic is routed through
 * the span operators, which keeps the rules for overflow and infinity in one place. Zero means
 * unset for a point but is an ordinary value for a span.
 */
#ifndef BASE_TIME_TIME_H_
#define BASE_TIME_TIME_H_

#include <time.h>

#include <cmath>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <type_traits>

namespace base {

namespace time_internal {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();

// Saturating arithmetic: a value that would overflow sticks at the nearest
// infinity instead of wrapping around.
constexpr int64_t SaturatedAdd(int64_t a, int64_t b) {
  // A sum can only overflow when both operands have the same sign, so the sign of `b` alone tells
  // which limit was passed.
  int64_t result = 0;
  if (__builtin_add_overflow(a, b, &result))
    return b > 0 ? kInt64Max : kInt64Min;
  return result;
}

constexpr int64_t SaturatedSub(int64_t a, int64_t b) {
  // A difference overflows only when the signs differ. Subtracting a negative number passes the
  // upper limit, hence the test opposite to the one in SaturatedAdd().
  int64_t result = 0;
  if (__builtin_sub_overflow(a, b, &result))
    return b < 0 ? kInt64Max : kInt64Min;
  return result;
}

constexpr int64_t SaturatedMul(int64_t a, int64_t b) {
  // Neither operand can be zero after an overflow, so comparing the signs is enough to find the
  // direction.
  int64_t result = 0;
  if (__builtin_mul_overflow(a, b, &result))
    return ((a < 0) != (b < 0)) ? kInt64Min : kInt64Max;
  return result;
}

// Converts a double to int64 microseconds, clamping out-of-range values and
// mapping NaN to zero.
constexpr int64_t ClampDoubleToInt64(double value) {
  // NaN is the one value that differs from itself. Written this way, the test also works in
  // constant expressions.
  if (value != value)
    return 0;
  // The literal is 2^63, one more than the largest int64, and converting it or anything above it
  // would be undefined. The comparison therefore includes equality.
  if (value >= 9.2233720368547758e18)
    return kInt64Max;
  if (value <= -9.2233720368547758e18)
    return kInt64Min;
  // Drops the fraction toward zero: 1.9 becomes 1 and -1.9 becomes -1.
  return static_cast<int64_t>(value);
}

}  // namespace time_internal

class TimeDelta;

// Declared ahead of the class so that TimeDelta can name it as a friend and give it the private
// constructor.
template <typename T>
constexpr TimeDelta Microseconds(T n);

// A span of time with microsecond resolution. The largest and smallest
// representable values act as +/- infinity: arithmetic saturates at them.
class TimeDelta {
 public:
  constexpr TimeDelta() = default;

  static constexpr TimeDelta FromInternalValue(int64_t delta) {
    return TimeDelta(delta);
  }
  static constexpr TimeDelta FromSecondsD(double secs) {
    return TimeDelta(time_internal::ClampDoubleToInt64(secs * 1e6));
  }
  static constexpr TimeDelta FromMillisecondsD(double ms) {
    return TimeDelta(time_internal::ClampDoubleToInt64(ms * 1e3));
  }
  static constexpr TimeDelta FromMicrosecondsD(double us) {
    return TimeDelta(time_internal::ClampDoubleToInt64(us));
  }
  static constexpr TimeDelta FromNanosecondsD(double ns) {
    // Rounds toward zero to whole microseconds, so 1999 ns becomes 1 us and 999 ns becomes zero.
    return TimeDelta(time_internal::ClampDoubleToInt64(ns / 1e3));
  }
  static TimeDelta FromTimeSpec(const timespec& ts);

  static constexpr TimeDelta Max() {
    return TimeDelta(time_internal::kInt64Max);
  }
  static constexpr TimeDelta Min() {
    return TimeDelta(time_internal::kInt64Min);
  }
  // The largest/smallest values that are not treated as infinite.
  static constexpr TimeDelta FiniteMax() {
    // One step inside the limit, so is_inf() is false and the value takes part in ordinary
    // arithmetic.
    return TimeDelta(time_internal::kInt64Max - 1);
  }
  static constexpr TimeDelta FiniteMin() {
    return TimeDelta(time_internal::kInt64Min + 1);
  }

  constexpr bool is_zero() const { return delta_ == 0; }
  constexpr bool is_positive() const { return delta_ > 0; }
  constexpr bool is_negative() const { return delta_ < 0; }
  constexpr bool is_max() const { return delta_ == time_internal::kInt64Max; }
  constexpr bool is_min() const { return delta_ == time_internal::kInt64Min; }
  constexpr bool is_inf() const { return is_max() || is_min(); }

  constexpr TimeDelta magnitude() const {
    // The lowest int64 has no positive counterpart, so negating it would overflow. As it stands
    // for minus infinity, its magnitude is plus infinity.
    if (delta_ == time_internal::kInt64Min)
      return Max();
    return TimeDelta(delta_ < 0 ? -delta_ : delta_);
  }

  timespec ToTimeSpec() const;

  // Whole units truncate toward zero; infinities map to the limits of the
  // result type.
  constexpr int InDays() const {
    if (is_max())
      return std::numeric_limits<int>::max();
    if (is_min())
      return std::numeric_limits<int>::min();
    // -36 hours gives -1 day, not -2. Finite spans reach about 107 million days, which fits an
    // int.
    return static_cast<int>(delta_ / kMicrosecondsPerDay);
  }
  constexpr int InHours() const {
    if (is_max())
      return std::numeric_limits<int>::max();
    if (is_min())
      return std::numeric_limits<int>::min();
    return static_cast<int>(delta_ / kMicrosecondsPerHour);
  }
  constexpr int InMinutes() const {
    if (is_max())
      return std::numeric_limits<int>::max();
    if (is_min())
      return std::numeric_limits<int>::min();
    return static_cast<int>(delta_ / kMicrosecondsPerMinute);
  }
  constexpr int64_t InSeconds() const {
    // For infinities the raw limit is returned undivided, so it is also the limit of the int64
    // result.
    return is_inf() ? delta_ : delta_ / kMicrosecondsPerSecond;
  }
  constexpr int64_t InMilliseconds() const {
    return is_inf() ? delta_ : delta_ / kMicrosecondsPerMillisecond;
  }
  constexpr int64_t InMillisecondsRoundedUp() const {
    if (is_inf())
      return delta_;
    int64_t result = delta_ / kMicrosecondsPerMillisecond;
    // Only positive spans need the extra step, because division toward zero already rounds
    // negative ones up: 1500 us gives 2 ms and -1500 us gives -1 ms.
    if (delta_ > 0 && result * kMicrosecondsPerMillisecond != delta_)
      ++result;
    return result;
  }
  constexpr int64_t InMicroseconds() const { return delta_; }
  constexpr int64_t InNanoseconds() const {
    // Finite spans longer than about 292 years do not fit in nanoseconds and come back as the
    // int64 limit.
    return is_inf() ? delta_ : time_internal::SaturatedMul(delta_, 1000);
  }
  constexpr double InSecondsF() const {
    return is_inf() ? InfinityOf() : delta_ / 1e6;
  }
  constexpr double InMillisecondsF() const {
    return is_inf() ? InfinityOf() : delta_ / 1e3;
  }
  constexpr double InMicrosecondsF() const {
    return is_inf() ? InfinityOf() : static_cast<double>(delta_);
  }
  constexpr int64_t ToInternalValue() const { return delta_; }

  constexpr TimeDelta operator+(TimeDelta other) const {
    // Infinities are taken out first because plain addition would make them finite: Max() plus -1
    // us has to stay Max().
    if (is_inf() || other.is_inf())
      return AddInfinities(other);
    return TimeDelta(time_internal::SaturatedAdd(delta_, other.delta_));
  }
  constexpr TimeDelta operator-(TimeDelta other) const {
    // Subtraction is handled as adding the opposite, so Max() - Max() becomes plus and minus
    // infinity together, which gives zero.
    if (is_inf() || other.is_inf())
      return AddInfinities(-other);
    return TimeDelta(time_internal::SaturatedSub(delta_, other.delta_));
  }
  constexpr TimeDelta operator-() const {
    // Both infinities need their own case. Negating the upper limit would give FiniteMin(), a
    // finite value, and negating the lower one would overflow.
    if (is_max())
      return Min();
    if (is_min())
      return Max();
    return TimeDelta(-delta_);
  }
  constexpr TimeDelta& operator+=(TimeDelta other) {
    return *this = *this + other;
  }
  constexpr TimeDelta& operator-=(TimeDelta other) {
    return *this = *this - other;
  }

  template <typename T>
  requires std::is_arithmetic_v<T>
  constexpr TimeDelta operator*(T a) const {
    // Goes through double, which is exact only up to 2^53 microseconds, about 285 years. The
    // integer branch has no such rounding.
    if constexpr (std::is_floating_point_v<T>) {
      return TimeDelta(
          time_internal::ClampDoubleToInt64(static_cast<double>(delta_) * a));
    } else {
      return TimeDelta(
          time_internal::SaturatedMul(delta_, static_cast<int64_t>(a)));
    }
  }
  template <typename T>
  requires std::is_arithmetic_v<T>
  constexpr TimeDelta operator/(T a) const {
    if constexpr (std::is_floating_point_v<T>) {
      return TimeDelta(
          time_internal::ClampDoubleToInt64(static_cast<double>(delta_) / a));
    } else {
      // An integer division by zero is undefined, so it saturates by the sign of the span instead,
      // and zero divided by zero is zero. The floating-point branch arrives at the same values for
      // a positive zero through infinity, NaN and the clamp.
      if (a == 0)
        return delta_ < 0 ? Min() : (delta_ == 0 ? TimeDelta() : Max());
      // The one integer division that overflows, since the positive result does not fit an int64.
      if (delta_ == time_internal::kInt64Min && a == -1)
        return Max();
      return TimeDelta(delta_ / static_cast<int64_t>(a));
    }
  }
  template <typename T>
  requires std::is_arithmetic_v<T>
  constexpr TimeDelta& operator*=(T a) { return *this = *this * a; }
  template <typename T>
  requires std::is_arithmetic_v<T>
  constexpr TimeDelta& operator/=(T a) { return *this = *this / a; }

  // Ratio of two spans.
  constexpr double operator/(TimeDelta other) const {
    // Divides as doubles, so the fraction is kept: 3 ms over 2 ms is 1.5. Use IntDiv() for a whole
    // count.
    return static_cast<double>(delta_) / static_cast<double>(other.delta_);
  }
  // Number of whole `other` spans in this one. `other` must not be zero.
  constexpr int64_t IntDiv(TimeDelta other) const {
    // Truncates toward zero, so 7 ms holds three whole spans of 2 ms. A zero `other` yields 0
    // instead of a division trap.
    return other.delta_ == 0 ? 0 : delta_ / other.delta_;
  }
  constexpr TimeDelta operator%(TimeDelta other) const {
    // The remainder has the sign of this span: -7 us % 3 us is -1 us. Together with IntDiv() it
    // satisfies quotient * other + remainder == *this for finite spans and a nonzero `other`.
    return other.delta_ == 0 ? TimeDelta() : TimeDelta(delta_ % other.delta_);
  }

  // Compares the raw count and also supplies ==. The infinities sort at the two ends because they
  // are the int64 limits.
  constexpr auto operator<=>(const TimeDelta&) const = default;

  static constexpr int64_t kMicrosecondsPerMillisecond = 1000;
  static constexpr int64_t kMicrosecondsPerSecond = 1000 * 1000;
  static constexpr int64_t kMicrosecondsPerMinute = 60 * kMicrosecondsPerSecond;
  static constexpr int64_t kMicrosecondsPerHour = 60 * kMicrosecondsPerMinute;
  static constexpr int64_t kMicrosecondsPerDay = 24 * kMicrosecondsPerHour;

 private:
  template <typename T>
  friend constexpr TimeDelta Microseconds(T n);

  // Private and explicit, so a bare number cannot turn into a span without a named unit.
  constexpr explicit TimeDelta(int64_t delta_us) : delta_(delta_us) {}

  constexpr double InfinityOf() const {
    // Meant for infinite values only; for a finite span it would still return an infinity, which
    // is why the callers test is_inf() first.
    return delta_ > 0 ? std::numeric_limits<double>::infinity()
                      : -std::numeric_limits<double>::infinity();
  }

  // At least one operand is infinite. Opposite infinities cancel to zero
  // (there is no better answer); otherwise the infinity wins.
  constexpr TimeDelta AddInfinities(TimeDelta other) const {
    // Since both are infinite here, differing answers from is_max() mean opposite signs.
    if (is_inf() && other.is_inf() && is_max() != other.is_max())
      return TimeDelta();
    return is_inf() ? *this : other;
  }

  int64_t delta_ = 0;
};

// Allows the number to stand on the left, as in 2 * delta, and follows the rules of the member
// operator.
template <typename T>
requires std::is_arithmetic_v<T>
constexpr TimeDelta operator*(T a, TimeDelta td) {
  return td * a;
}

// Unit factories. Integer arguments are exact; floating-point arguments are
// rounded toward zero to whole microseconds.
template <typename T>
constexpr TimeDelta Microseconds(T n) {
  static_assert(std::is_arithmetic_v<T>);
  if constexpr (std::is_floating_point_v<T>) {
    return TimeDelta(time_internal::ClampDoubleToInt64(n));
  } else {
    if constexpr (std::is_unsigned_v<T>) {
      // An unsigned value above the int64 range would turn negative in the cast below. It becomes
      // Max() instead.
      if (n >
          static_cast<std::make_unsigned_t<int64_t>>(time_internal::kInt64Max))
        return TimeDelta::Max();
    }
    return TimeDelta(static_cast<int64_t>(n));
  }
}
template <typename T>
constexpr TimeDelta Nanoseconds(T n) {
  // Integers are divided before the conversion, so parts of a microsecond are lost: 1999 ns gives
  // 1 us. The floating-point branch also ends at 1 us, by truncation in Microseconds().
  if constexpr (std::is_floating_point_v<T>)
    return Microseconds(n / 1e3);
  else
    return Microseconds(n / 1000);
}
template <typename T>
constexpr TimeDelta Milliseconds(T n) {
  // The integer branch converts first and then multiplies as a TimeDelta, so the product saturates
  // instead of overflowing in the type of `n`. The larger units below work the same way.
  if constexpr (std::is_floating_point_v<T>)
    return Microseconds(n * 1e3);
  else
    return Microseconds(n) * TimeDelta::kMicrosecondsPerMillisecond;
}
template <typename T>
constexpr TimeDelta Seconds(T n) {
  // A fraction is scaled before it is cut to whole microseconds, so Seconds(0.5) is 500000 us.
  if constexpr (std::is_floating_point_v<T>)
    return Microseconds(n * 1e6);
  else
    return Microseconds(n) * TimeDelta::kMicrosecondsPerSecond;
}
template <typename T>
constexpr TimeDelta Minutes(T n) {
  if constexpr (std::is_floating_point_v<T>)
    return Microseconds(n * 6e7);
  else
    return Microseconds(n) * TimeDelta::kMicrosecondsPerMinute;
}
template <typename T>
constexpr TimeDelta Hours(T n) {
  if constexpr (std::is_floating_point_v<T>)
    return Microseconds(n * 3.6e9);
  else
    return Microseconds(n) * TimeDelta::kMicrosecondsPerHour;
}
template <typename T>
constexpr TimeDelta Days(T n) {
  // Days(2) is 172800000000 us and Days(0.5) is 43200000000 us.
  if constexpr (std::is_floating_point_v<T>)
    return Microseconds(n * 8.64e10);
  else
    return Microseconds(n) * TimeDelta::kMicrosecondsPerDay;
}

std::ostream& operator<<(std::ostream& os, TimeDelta delta);

namespace time_internal {

// Shared representation of the absolute time classes: microseconds from an
// origin, with the int64 limits acting as +/- infinity.
template <class TimeClass>
class TimeBase {
 public:
  // Zero serves as the unset mark, so a point computed to lie exactly at the origin also reads as
  // null.
  constexpr bool is_null() const { return us_ == 0; }
  constexpr bool is_max() const { return us_ == kInt64Max; }
  constexpr bool is_min() const { return us_ == kInt64Min; }
  constexpr bool is_inf() const { return is_max() || is_min(); }

  constexpr int64_t ToInternalValue() const { return us_; }
  // For a null point this is a zero span, and an infinite point gives an infinite span.
  constexpr TimeDelta since_origin() const { return Microseconds(us_); }

  static constexpr TimeClass FromInternalValue(int64_t us) {
    // Calls a private constructor of the derived class. This is why each of them declares its
    // TimeBase as a friend.
    return TimeClass(us);
  }
  static constexpr TimeClass Max() { return TimeClass(kInt64Max); }
  static constexpr TimeClass Min() { return TimeClass(kInt64Min); }

  constexpr TimeDelta operator-(TimeClass other) const {
    // Goes through TimeDelta so that the infinities follow its rules: Max() minus a finite time is
    // TimeDelta::Max(), and Max() minus Max() is zero.
    return Microseconds(us_) - Microseconds(other.us_);
  }
  constexpr TimeClass operator+(TimeDelta delta) const {
    // A result outside the range sticks at Max() or Min(), and infinite points stay infinite when
    // a finite span is added.
    return TimeClass((Microseconds(us_) + delta).InMicroseconds());
  }
  constexpr TimeClass operator-(TimeDelta delta) const {
    return TimeClass((Microseconds(us_) - delta).InMicroseconds());
  }
  constexpr TimeClass& operator+=(TimeDelta delta) {
    // The sum is a TimeClass, but the assignment copies only the base part, which holds all the
    // data. The cast is valid because the object is a TimeClass, as the template pattern requires.
    return static_cast<TimeClass&>(*this = *this + delta);
  }
  constexpr TimeClass& operator-=(TimeDelta delta) {
    return static_cast<TimeClass&>(*this = *this - delta);
  }

  // Takes the base of the same clock, so comparing a Time with a TimeTicks does not compile.
  constexpr bool operator==(const TimeBase& other) const {
    return us_ == other.us_;
  }
  constexpr auto operator<=>(const TimeBase& other) const {
    return us_ <=> other.us_;
  }

 protected:
  constexpr explicit TimeBase(int64_t us) : us_(us) {}

  int64_t us_;
};

}  // namespace time_internal

// Allows the span on the left. The constraint limits it to classes built on TimeBase, so it does
// not compete for a sum of two spans.
template <class TimeClass>
constexpr TimeClass operator+(TimeDelta delta, TimeClass t) requires
    std::is_base_of_v<time_internal::TimeBase<TimeClass>, TimeClass> {
  return t + delta;
}

// Wall-clock time, stored as microseconds since the Unix epoch (UTC). The
// default value (zero) means "unset": conversions from a zero time_t, a zero
// double and so on yield the null Time, and the null Time converts back to
// zero. Not monotonic; use TimeTicks to measure intervals.
class Time : public time_internal::TimeBase<Time> {
 public:
  static constexpr int64_t kMillisecondsPerSecond = 1000;
  static constexpr int64_t kMicrosecondsPerSecond =
      TimeDelta::kMicrosecondsPerSecond;

  constexpr Time() : TimeBase(0) {}

  static Time Now();
  static Time NowFromSystemTime() { return Now(); }
  // Has the same value as a default-constructed Time, so is_null() is true for it.
  static constexpr Time UnixEpoch() { return Time(0); }

  // NaN maps to the null Time; values outside the range saturate to
  // Max()/Min().
  static Time FromSecondsSinceUnixEpoch(double dt);
  double InSecondsFSinceUnixEpoch() const;
  static Time FromMillisecondsSinceUnixEpoch(double ms_since_epoch);
  double InMillisecondsFSinceUnixEpoch() const;
  // Rounds down, unlike TimeDelta::InMilliseconds(): a time 1 us before the epoch gives -1, where
  // the span gives 0.
  int64_t InMillisecondsSinceUnixEpoch() const;

  static Time FromTimeT(time_t tt);
  // Rounds down to the whole second. Infinite times map to the limits of time_t.
  time_t ToTimeT() const;

  static Time FromTimeSpec(const timespec& ts);
  timespec ToTimeSpec() const;

  static Time FromTimeVal(const struct timeval& tv);

  // Broken-down calendar fields. `month` is 1-based, `day_of_week` 0 =
  // Sunday.
  struct Exploded {
    // The zero defaults do not form a valid date, since month and day_of_month start at 1. Callers
    // must fill in both.
    int year = 0;
    int month = 0;
    int day_of_week = 0;
    int day_of_month = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    // True when every field is within its range (leap seconds allowed).
    bool HasValidValues() const;
  };
  // Parts of a millisecond are dropped, so exploding a time and converting it back may yield a
  // slightly earlier one.
  void UTCExplode(Exploded* exploded) const;
  void LocalExplode(Exploded* exploded) const;
  // Returns false, leaving *time null, when the fields are out of range.
  [[nodiscard]] static bool FromUTCExploded(const Exploded& exploded,
                                            Time* time);
  // Applies the same range checks as the UTC version and then uses the local time zone, so it can
  // also fail when the C library cannot represent the result.
  [[nodiscard]] static bool FromLocalExploded(const Exploded& exploded,
                                              Time* time);

 private:
  friend class time_internal::TimeBase<Time>;
  // Private, so code outside has to go through FromInternalValue() or a conversion that names its
  // unit.
  constexpr explicit Time(int64_t us) : TimeBase(us) {}
};

// Monotonic clock (CLOCK_MONOTONIC): never goes backwards, unaffected by
// wall-clock changes, comparable across processes on the same boot.
class TimeTicks : public time_internal::TimeBase<TimeTicks> {
 public:
  constexpr TimeTicks() : TimeBase(0) {}

  static TimeTicks Now();
  static constexpr bool IsHighResolution() { return true; }
  static constexpr bool IsConsistentAcrossProcesses() { return true; }

  // For values read from CLOCK_MONOTONIC elsewhere (e.g. from GLib).
  static TimeTicks FromTimeSpec(const timespec& ts);

 private:
  friend class time_internal::TimeBase<TimeTicks>;
  constexpr explicit TimeTicks(int64_t us) : TimeBase(us) {}
};

// CPU time consumed by the calling thread (CLOCK_THREAD_CPUTIME_ID).
class ThreadTicks : public time_internal::TimeBase<ThreadTicks> {
 public:
  constexpr ThreadTicks() : TimeBase(0) {}

  static bool IsSupported() { return true; }
  // Each thread has its own CPU clock, so only values taken on the same thread can be subtracted
  // meaningfully. Time spent sleeping or waiting does not count.
  static ThreadTicks Now();

 private:
  friend class time_internal::TimeBase<ThreadTicks>;
  constexpr explicit ThreadTicks(int64_t us) : TimeBase(us) {}
};

// Only <iosfwd> is included here, so code that prints these values needs a full stream header of
// its own.
std::ostream& operator<<(std::ostream& os, Time time);
std::ostream& operator<<(std::ostream& os, TimeTicks ticks);
std::ostream& operator<<(std::ostream& os, ThreadTicks ticks);

}  // namespace base

#endif  // BASE_TIME_TIME_H_
