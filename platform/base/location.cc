/*
 * Formats and compares code locations, treating a missing function or file name as a valid state.
 */
#include "base/location.h"

#include <cstring>
#include <ostream>

namespace base {

std::string Location::ToString() const {
  if (!has_source_info())
    return function_name_ ? std::string(function_name_) : "unknown";
  return std::string(function_name_) + "@" + file_name_ + ":" +
         std::to_string(line_number_);
}

bool operator==(const Location& a, const Location& b) {
  auto same = [](const char* x, const char* y) {
    // Contents are compared because equal literals may have different addresses in different
    // translation units. Two null names are equal; null and non-null are not.
    return x == y || (x && y && std::strcmp(x, y) == 0);
  };
  return a.line_number_ == b.line_number_ &&
         same(a.function_name_, b.function_name_) &&
         same(a.file_name_, b.file_name_);
}

std::ostream& operator<<(std::ostream& os, const Location& location) {
  return os << location.ToString();
}

}  // namespace base
