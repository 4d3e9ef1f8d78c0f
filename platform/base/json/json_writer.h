#ifndef BASE_JSON_JSON_WRITER_H_
#define BASE_JSON_JSON_WRITER_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>

#include "base/json/json_common.h"
#include "base/values.h"

namespace base {

// Serialises values as JSON text. Writing fails (false / nullopt, with the
// output left empty) for values JSON cannot express: NaN and infinities,
// binary blobs (unless omitted), strings or keys that are not valid UTF-8,
// and containers nested deeper than `max_depth`.
//
// Strings are escaped with EscapeJSONString(), so the output is also safe to
// embed in an HTML script element.
class JSONWriter {
 public:
  enum Options {
    // Leave binary values out of dictionaries and lists instead of failing.
    // A binary root value still fails.
    OPTIONS_OMIT_BINARY_VALUES = 1 << 0,
    // Write integral doubles without a fractional part ("1" rather than
    // "1.0"); the value then reads back as an integer when it fits.
    OPTIONS_OMIT_DOUBLE_TYPE_PRESERVATION = 1 << 1,
    // Dictionaries one entry per line, indented by three spaces; lists on
    // one line as "[ a, b ]"; a newline after the root value.
    OPTIONS_PRETTY_PRINT = 1 << 2,
  };

  JSONWriter() = delete;

  static bool Write(const Value& node,
                    std::string* json,
                    size_t max_depth = internal::kAbsoluteMaxDepth);
  static bool Write(const Value::Dict& node,
                    std::string* json,
                    size_t max_depth = internal::kAbsoluteMaxDepth);
  static bool Write(const Value::List& node,
                    std::string* json,
                    size_t max_depth = internal::kAbsoluteMaxDepth);

  static bool WriteWithOptions(const Value& node,
                               int options,
                               std::string* json,
                               size_t max_depth = internal::kAbsoluteMaxDepth);
  static bool WriteWithOptions(const Value::Dict& node,
                               int options,
                               std::string* json,
                               size_t max_depth = internal::kAbsoluteMaxDepth);
  static bool WriteWithOptions(const Value::List& node,
                               int options,
                               std::string* json,
                               size_t max_depth = internal::kAbsoluteMaxDepth);
};

std::optional<std::string> WriteJson(
    const Value& node,
    size_t max_depth = internal::kAbsoluteMaxDepth);
std::optional<std::string> WriteJson(
    const Value::Dict& node,
    size_t max_depth = internal::kAbsoluteMaxDepth);
std::optional<std::string> WriteJson(
    const Value::List& node,
    size_t max_depth = internal::kAbsoluteMaxDepth);

std::optional<std::string> WriteJsonWithOptions(
    const Value& node,
    uint32_t options,
    size_t max_depth = internal::kAbsoluteMaxDepth);
std::optional<std::string> WriteJsonWithOptions(
    const Value::Dict& node,
    uint32_t options,
    size_t max_depth = internal::kAbsoluteMaxDepth);
std::optional<std::string> WriteJsonWithOptions(
    const Value::List& node,
    uint32_t options,
    size_t max_depth = internal::kAbsoluteMaxDepth);

namespace internal {

// Pretty-printed text that never fails; used by the DebugString() methods.
// Blobs, non-finite doubles and over-deep nesting get readable placeholders.
std::string DebugStringForValue(const Value& value);
std::string DebugStringForDict(const Value::Dict& dict);
std::string DebugStringForList(const Value::List& list);

}  // namespace internal

}  // namespace base

#endif  // BASE_JSON_JSON_WRITER_H_
