/*
 * Pins down the arithmetic and conversions of TimeDelta, Time, TimeTicks and ThreadTicks with
 * known answers and round trips. Spans are tested first, and the later tests use them to build and
 * compare points in time. The tests share no state, so their order doesn't matter. Those that read
 * a clock check relations, such as ordering or a lossless round trip, instead of fixed values.
 */
#include "base/time/time.h"

#include <sys/time.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "gtest/gtest.h"

namespace base {
namespace {

TEST(TimeDeltaTest, FactoriesAndConversions) {
  // The expected counts are written out as products, independent of the factories under test. The
  // LL suffix matters: 2 * 24 * 3600 is 172800 and fits an int, but the last product,
  // 172800000000, needs 64 bits. Fractions of a microsecond are dropped, so 8999 ns gives 8 and
  // 3.9 us gives 3.
  struct Case {
    TimeDelta delta;
    int64_t us;
  } cases[] = {
      {Days(2), 2 * 24 * 3600 * 1000000LL},
      {Hours(3), 3 * 3600 * 1000000LL},
      {Minutes(-4), -4 * 60 * 1000000LL},
      {Seconds(5), 5000000},
      {Milliseconds(6), 6000},
      {Microseconds(7), 7},
      {Nanoseconds(8999), 8},
      {Seconds(1.5), 1500000},
      {Milliseconds(0.25), 250},
      {TimeDelta::FromSecondsD(-2.5), -2500000},
      {TimeDelta::FromMillisecondsD(1.75), 1750},
      {TimeDelta::FromMicrosecondsD(3.9), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.us);
    EXPECT_EQ(c.us, c.delta.InMicroseconds());
  }

  const TimeDelta d = Milliseconds(2500);
  EXPECT_EQ(2, d.InSeconds());
  EXPECT_EQ(2500, d.InMilliseconds());
  EXPECT_DOUBLE_EQ(2.5, d.InSecondsF());
  EXPECT_DOUBLE_EQ(2500.0, d.InMillisecondsF());
  EXPECT_EQ(2500000000LL, d.InNanoseconds());
  // Both values lie just short of the next unit, so rounding to the nearest would give 1 hour and
  // 2 days.
  EXPECT_EQ(0, Minutes(59).InHours());
  EXPECT_EQ(1, Hours(47).InDays());

  // Whole units truncate toward zero.
  EXPECT_EQ(-1, Milliseconds(-1999).InSeconds());
}

// Up means toward positive infinity, not away from zero: 1 us gives 1, but -1 us gives 0 and -1500
// us gives -1. Plain truncation would pass the negative rows and fail those for 1, 999 and 1001.
TEST(TimeDeltaTest, InMillisecondsRoundedUp) {
  struct Case {
    TimeDelta delta;
    int64_t expected;
  } cases[] = {
      {Microseconds(0), 0},      {Microseconds(1), 1},
      {Microseconds(999), 1},    {Microseconds(1000), 1},
      {Microseconds(1001), 2},   {Microseconds(-1), 0},
      {Microseconds(-1500), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta.InMicroseconds());
    EXPECT_EQ(c.expected, c.delta.InMillisecondsRoundedUp());
  }
}

TEST(TimeDeltaTest, PredicatesAndArithmetic) {
  EXPECT_TRUE(TimeDelta().is_zero());
  EXPECT_TRUE(Seconds(1).is_positive());
  EXPECT_TRUE(Seconds(-1).is_negative());
  EXPECT_FALSE(TimeDelta().is_positive());
  EXPECT_FALSE(TimeDelta().is_negative());

  EXPECT_EQ(Seconds(3), Seconds(1) + Seconds(2));
  EXPECT_EQ(Seconds(-1), Seconds(1) - Seconds(2));
  EXPECT_EQ(Seconds(6), Seconds(2) * 3);
  EXPECT_EQ(Seconds(6), 3 * Seconds(2));
  EXPECT_EQ(Milliseconds(500), Seconds(1) / 2);
  EXPECT_EQ(Milliseconds(1500), Seconds(1) * 1.5);
  // Dividing span by span gives a plain number. IntDiv drops its fraction and % gives the rest: 5
  // s is 2 times 2 s plus 1 s.
  EXPECT_DOUBLE_EQ(2.5, Seconds(5) / Seconds(2));
  EXPECT_EQ(2, Seconds(5).IntDiv(Seconds(2)));
  EXPECT_EQ(Seconds(1), Seconds(5) % Seconds(2));
  EXPECT_EQ(Seconds(2), Seconds(-2).magnitude());
  EXPECT_LT(Milliseconds(999), Seconds(1));
  EXPECT_GE(Seconds(1), Milliseconds(1000));

  // The steps run 1 s, 2 s, 1.5 s, then 3 s, so an operator that failed to update d would change
  // the result.
  TimeDelta d = Seconds(1);
  d += Seconds(1);
  d -= Milliseconds(500);
  d *= 2;
  EXPECT_EQ(Seconds(3), d);
}

// Max and Min behave as infinities: adding or subtracting a finite span leaves them as they are,
// and a negative factor swaps them. FiniteMax plus a second has to become Max; wrapping around
// would turn a huge wait into a negative one.
TEST(TimeDeltaTest, SaturatesAtInfinity) {
  EXPECT_TRUE(TimeDelta::Max().is_max());
  EXPECT_TRUE((TimeDelta::Max() + Seconds(1)).is_max());
  EXPECT_TRUE((TimeDelta::Max() - Seconds(1)).is_max());
  EXPECT_TRUE((TimeDelta::FiniteMax() + Seconds(1)).is_max());
  EXPECT_TRUE((TimeDelta::Min() - Seconds(1)).is_min());
  EXPECT_TRUE((-TimeDelta::Max()).is_min());
  EXPECT_TRUE((TimeDelta::Max() * 2).is_max());
  EXPECT_TRUE((TimeDelta::Max() * -2).is_min());
  EXPECT_TRUE((Seconds(1) * std::numeric_limits<double>::infinity()).is_max());
  EXPECT_TRUE(TimeDelta::FromSecondsD(1e300).is_max());
  // The day count itself fits in int64_t, but its microseconds don't, so the scaling has to
  // saturate.
  EXPECT_TRUE(Days(std::numeric_limits<int64_t>::max()).is_max());
  EXPECT_TRUE((Seconds(1) / 0).is_max());
  // NaN has no meaningful value; it must not become an infinity.
  EXPECT_TRUE(TimeDelta::FromSecondsD(std::nan("")).is_zero());

  EXPECT_TRUE(std::isinf(TimeDelta::Max().InSecondsF()));
  // Integers have no infinity, so the getters return the largest value of their type. For InDays
  // that is the int limit, not the int64_t one.
  EXPECT_EQ(std::numeric_limits<int64_t>::max(),
            TimeDelta::Max().InMilliseconds());
  EXPECT_EQ(std::numeric_limits<int>::max(), TimeDelta::Max().InDays());
}

TEST(TimeDeltaTest, TimeSpecRoundTrip) {
  for (TimeDelta d :
       {TimeDelta(), Microseconds(1), Seconds(3) + Microseconds(250),
        Microseconds(-1), Seconds(-2) - Microseconds(5)}) {
    SCOPED_TRACE(d.InMicroseconds());
    const timespec ts = d.ToTimeSpec();
    // The nanosecond field stays in [0, 1000000000) even for negative spans, which borrow from the
    // seconds: -1 us becomes tv_sec -1 with tv_nsec 999999000.
    EXPECT_GE(ts.tv_nsec, 0);
    EXPECT_LT(ts.tv_nsec, 1000000000);
    EXPECT_EQ(d, TimeDelta::FromTimeSpec(ts));
  }
}

TEST(TimeTest, NullAndEpochConversions) {
  // Zero means "unset" in every representation, both ways.
  EXPECT_TRUE(Time().is_null());
  EXPECT_TRUE(Time::FromTimeT(0).is_null());
  EXPECT_TRUE(Time::FromSecondsSinceUnixEpoch(0).is_null());
  // NaN ends up as null, like zero, and not as an infinity or an arbitrary date.
  EXPECT_TRUE(Time::FromSecondsSinceUnixEpoch(std::nan("")).is_null());
  EXPECT_EQ(0, Time().ToTimeT());
  EXPECT_EQ(0.0, Time().InSecondsFSinceUnixEpoch());
  EXPECT_EQ(0.0, Time().InMillisecondsFSinceUnixEpoch());
  EXPECT_FALSE(Time::Now().is_null());
}

TEST(TimeTest, ConversionsRoundTrip) {
  // A quarter second is exact in binary, so the equality checks below don't depend on how a double
  // rounds. A fraction such as 0.1 would lack that property.
  const Time t = Time::FromSecondsSinceUnixEpoch(1700000000.25);
  EXPECT_DOUBLE_EQ(1700000000.25, t.InSecondsFSinceUnixEpoch());
  EXPECT_DOUBLE_EQ(1700000000250.0, t.InMillisecondsFSinceUnixEpoch());
  EXPECT_EQ(1700000000250, t.InMillisecondsSinceUnixEpoch());
  EXPECT_EQ(t, Time::FromMillisecondsSinceUnixEpoch(1700000000250.0));
  EXPECT_EQ(1700000000, t.ToTimeT());
  EXPECT_EQ(Time::FromTimeT(1700000000), t - Milliseconds(250));

  const timespec ts = t.ToTimeSpec();
  EXPECT_EQ(1700000000, ts.tv_sec);
  EXPECT_EQ(250000000, ts.tv_nsec);
  EXPECT_EQ(t, Time::FromTimeSpec(ts));

  timeval tv = {1700000000, 250000};
  EXPECT_EQ(t, Time::FromTimeVal(tv));

  // Before the epoch: time_t rounds down, not toward zero.
  const Time before = Time::UnixEpoch() - Milliseconds(1500);
  // Here -1.5 s floors to -2, where truncation would give -1. The matching timespec is -2 s plus
  // 500000000 ns.
  EXPECT_EQ(-2, before.ToTimeT());
  EXPECT_EQ(before, Time::FromTimeSpec(before.ToTimeSpec()));

  const Time now = Time::Now();
  EXPECT_EQ(now, Time::FromTimeSpec(now.ToTimeSpec()));
  // The sub-second part is lost in time_t, so the comparison is between time_t values and not with
  // now itself.
  EXPECT_EQ(now.ToTimeT(), Time::FromTimeT(now.ToTimeT()).ToTimeT());
}

TEST(TimeTest, InfinitiesConvert) {
  EXPECT_TRUE(Time::Max().is_max());
  EXPECT_TRUE((Time::Max() - Seconds(1)).is_max());
  EXPECT_TRUE((Time::Now() + TimeDelta::Max()).is_max());
  // The largest time_t stands for infinity in both directions, so Max survives a trip through
  // time_t.
  EXPECT_TRUE(Time::FromTimeT(std::numeric_limits<time_t>::max()).is_max());
  EXPECT_EQ(std::numeric_limits<time_t>::max(), Time::Max().ToTimeT());
  EXPECT_TRUE(std::isinf(Time::Max().InSecondsFSinceUnixEpoch()));
  EXPECT_TRUE(
      Time::FromSecondsSinceUnixEpoch(std::numeric_limits<double>::infinity())
          .is_max());
  EXPECT_TRUE(Time::Min().is_min());
  EXPECT_LT(Time::Min(), Time::UnixEpoch());
}

// The rows sit on calendar edges: a leap day in 2000, the last second before the epoch, and March
// 1 of 2100, which is not a leap year. day_of_week counts from Sunday as 0, so the epoch's
// Thursday is 4.
TEST(TimeTest, ExplodeRoundTrip) {
  struct Case {
    int year, month, day_of_week, day_of_month, hour, minute, second, ms;
  } cases[] = {
      {1970, 1, 4, 1, 0, 0, 0, 1},        {2000, 2, 2, 29, 23, 59, 59, 999},
      {2023, 11, 2, 14, 22, 13, 20, 250}, {1969, 12, 3, 31, 23, 59, 59, 0},
      {2100, 3, 1, 1, 12, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.year << "-" << c.month << "-" << c.day_of_month);
    Time::Exploded in;
    in.year = c.year;
    in.month = c.month;
    in.day_of_week = c.day_of_week;
    in.day_of_month = c.day_of_month;
    in.hour = c.hour;
    in.minute = c.minute;
    in.second = c.second;
    in.millisecond = c.ms;
    Time t;
    ASSERT_TRUE(Time::FromUTCExploded(in, &t));
    Time::Exploded out;
    t.UTCExplode(&out);
    EXPECT_EQ(c.year, out.year);
    EXPECT_EQ(c.month, out.month);
    EXPECT_EQ(c.day_of_week, out.day_of_week);
    EXPECT_EQ(c.day_of_month, out.day_of_month);
    EXPECT_EQ(c.hour, out.hour);
    EXPECT_EQ(c.minute, out.minute);
    EXPECT_EQ(c.second, out.second);
    EXPECT_EQ(c.ms, out.millisecond);
    EXPECT_TRUE(out.HasValidValues());
  }

  // A round trip would still pass if both directions shared the same error, so this ties one date
  // to its known count of seconds.
  Time::Exploded known;
  known.year = 2023;
  known.month = 11;
  known.day_of_month = 14;
  known.hour = 22;
  known.minute = 13;
  known.second = 20;
  Time t;
  ASSERT_TRUE(Time::FromUTCExploded(known, &t));
  EXPECT_EQ(1700000000, t.ToTimeT());

  // The machine's time zone isn't fixed here, so only the round trip through local time is
  // checked, not the absolute value.
  Time local;
  ASSERT_TRUE(Time::FromLocalExploded(known, &local));
  Time::Exploded local_out;
  local.LocalExplode(&local_out);
  EXPECT_EQ(22, local_out.hour);
  EXPECT_EQ(14, local_out.day_of_month);
}

// The base date is first shown to be accepted, so each rejection below comes from the one field
// that was changed.
TEST(TimeTest, FromExplodedRejectsBadFields) {
  Time::Exploded base_fields;
  base_fields.year = 2023;
  base_fields.month = 2;
  base_fields.day_of_month = 28;
  Time t;
  ASSERT_TRUE(Time::FromUTCExploded(base_fields, &t));

  // Works on a copy, so changes don't pile up from one bad case to the next.
  auto with = [&](auto mutate) {
    Time::Exploded e = base_fields;
    mutate(e);
    return e;
  };
  const Time::Exploded bad[] = {
      with([](Time::Exploded& e) { e.month = 13; }),
      with([](Time::Exploded& e) { e.month = 0; }),
      with([](Time::Exploded& e) { e.day_of_month = 29; }),  // Not a leap year.
      with([](Time::Exploded& e) { e.day_of_month = 0; }),
      with([](Time::Exploded& e) { e.hour = 24; }),
      with([](Time::Exploded& e) { e.minute = -1; }),
      with([](Time::Exploded& e) { e.millisecond = 1000; }),
  };
  for (const Time::Exploded& e : bad) {
    // Starts from a non-null time, so that the null check proves the failed call reset t. Without
    // this, a null left by the previous round would pass.
    t = Time::Now();
    EXPECT_FALSE(Time::FromUTCExploded(e, &t));
    EXPECT_TRUE(t.is_null());
  }
}

TEST(TimeTicksTest, MonotonicAndArithmetic) {
  const TimeTicks a = TimeTicks::Now();
  const TimeTicks b = TimeTicks::Now();
  EXPECT_FALSE(a.is_null());
  // Two readings in a row may be equal on a coarse clock, hence LE and not LT.
  EXPECT_LE(a, b);
  EXPECT_GE((b - a), TimeDelta());
  EXPECT_EQ(a + Seconds(2), (a + Seconds(1)) + Seconds(1));
  EXPECT_EQ(Seconds(1), (a + Seconds(1)) - a);
  EXPECT_TRUE(TimeTicks().is_null());
  EXPECT_TRUE((a + TimeDelta::Max()).is_max());

  const ThreadTicks t0 = ThreadTicks::Now();
  // The volatile sink keeps the compiler from removing the loop, so the thread has real work
  // between the two readings.
  volatile double sink = 0;
  for (int i = 0; i < 100000; ++i)
    sink = sink + std::sqrt(static_cast<double>(i));
  EXPECT_GE(ThreadTicks::Now() - t0, TimeDelta());
}

TEST(TimeTest, StreamOutput) {
  auto str = [](auto value) {
    std::ostringstream os;
    os << value;
    return os.str();
  };
  EXPECT_EQ("1.5 s", str(Milliseconds(1500)));
  EXPECT_EQ("inf s", str(TimeDelta::Max()));
  EXPECT_EQ("2023-11-14 22:13:20.000250 UTC",
            str(Time::FromTimeT(1700000000) + Microseconds(250)));
  // Half a second before the epoch prints as .5 past the previous whole second, so the fraction is
  // never negative.
  EXPECT_EQ("1969-12-31 23:59:59.500000 UTC",
            str(Time::UnixEpoch() - Milliseconds(500)));
  // The tick value differs on each run, so only the unit text is checked.
  EXPECT_NE(std::string::npos, str(TimeTicks::Now()).find("microseconds"));
}

}  // namespace
}  // namespace base
