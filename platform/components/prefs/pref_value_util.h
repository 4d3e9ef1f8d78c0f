#ifndef COMPONENTS_PREFS_PREF_VALUE_UTIL_H_
#define COMPONENTS_PREFS_PREF_VALUE_UTIL_H_

#include <stdint.h>

#include <optional>

#include "base/files/file_path.h"
#include "base/time/time.h"
#include "base/values.h"

// How values that JSON cannot hold exactly are kept in preference files.
// 64-bit integers are decimal strings (JSON numbers lose precision beyond
// 2^53); times are decimal strings of microseconds since 1601-01-01 UTC, so
// files stay readable by other programs of the platform, with the null Time
// as "0"; durations are decimal strings of microseconds; paths are their
// UTF-8 text. The readers return nullopt for values of another shape.
namespace prefs {

base::Value Int64ToValue(int64_t integer);
std::optional<int64_t> ValueToInt64(const base::Value& value);

base::Value Uint64ToValue(uint64_t integer);
std::optional<uint64_t> ValueToUint64(const base::Value& value);

base::Value TimeDeltaToValue(base::TimeDelta time_delta);
std::optional<base::TimeDelta> ValueToTimeDelta(const base::Value& value);

base::Value TimeToValue(base::Time time);
std::optional<base::Time> ValueToTime(const base::Value& value);

base::Value FilePathToValue(const base::FilePath& file_path);
std::optional<base::FilePath> ValueToFilePath(const base::Value& value);

}  // namespace prefs

#endif  // COMPONENTS_PREFS_PREF_VALUE_UTIL_H_
