/*
 * Turns 64-bit integers, times, durations and file paths into string values and parses such
 * strings back. The signed integer pair does the text conversion for durations and times as well,
 * so these reject the same malformed text. Every reader gives nullopt when the value is not a
 * string.
 */
#include "components/prefs/pref_value_util.h"

#include <string>

#include "base/strings/string_number_conversions.h"

namespace prefs {

namespace {

// Microseconds from 1601-01-01 to 1970-01-01 (369 years, 89 of them leap).
constexpr int64_t kWindowsEpochToUnixEpochMicroseconds =
    INT64_C(11644473600) * 1000 * 1000;

}  // namespace

base::Value Int64ToValue(int64_t integer) {
  return base::Value(base::NumberToString(static_cast<long long>(integer)));
}

std::optional<int64_t> ValueToInt64(const base::Value& value) {
  const std::string* text = value.GetIfString();
  int64_t integer;
  // A plain number such as 5 has no string and fails here, as do "12abc" and text out of range.
  // `integer` has no initial value and is read only after a successful parse.
  if (!text || !base::StringToInt64(*text, &integer))
    return std::nullopt;
  return integer;
}

base::Value Uint64ToValue(uint64_t integer) {
  return base::Value(
      base::NumberToString(static_cast<unsigned long long>(integer)));
}

std::optional<uint64_t> ValueToUint64(const base::Value& value) {
  const std::string* text = value.GetIfString();
  uint64_t integer;
  if (!text || !base::StringToUint64(*text, &integer))
    return std::nullopt;
  return integer;
}

base::Value TimeDeltaToValue(base::TimeDelta time_delta) {
  return Int64ToValue(time_delta.InMicroseconds());
}

std::optional<base::TimeDelta> ValueToTimeDelta(const base::Value& value) {
  std::optional<int64_t> microseconds = ValueToInt64(value);
  if (!microseconds)
    return std::nullopt;
  return base::Microseconds(*microseconds);
}

base::Value TimeToValue(base::Time time) {
  // Without this branch a null time would be written as 11644473600000000, which ValueToTime()
  // reads as 1970-01-01.
  if (time.is_null())
    return Int64ToValue(0);
  return Int64ToValue((time.since_origin() +
                       base::Microseconds(kWindowsEpochToUnixEpochMicroseconds))
                          .InMicroseconds());
}

std::optional<base::Time> ValueToTime(const base::Value& value) {
  std::optional<int64_t> microseconds = ValueToInt64(value);
  if (!microseconds)
    return std::nullopt;
  if (*microseconds == 0)
    return base::Time();
  // Shifts a count from 1601 to one from 1970: 11644473601000000 minus 11644473600000000 leaves
  // 1000000, one second after the Unix epoch.
  return base::Time::UnixEpoch() +
         (base::Microseconds(*microseconds) -
          base::Microseconds(kWindowsEpochToUnixEpochMicroseconds));
}

base::Value FilePathToValue(const base::FilePath& file_path) {
  return base::Value(file_path.AsUTF8Unsafe());
}

std::optional<base::FilePath> ValueToFilePath(const base::Value& value) {
  const std::string* text = value.GetIfString();
  if (!text)
    return std::nullopt;
  return base::FilePath::FromUTF8Unsafe(*text);
}

}  // namespace prefs
