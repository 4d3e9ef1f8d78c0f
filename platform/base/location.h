#ifndef BASE_LOCATION_H_
#define BASE_LOCATION_H_

#include <iosfwd>
#include <string>

namespace base {

// Where a task or callback was created. Holds pointers to string literals
// only, so it is cheap to copy and safe to keep for the life of the process.
class Location {
 public:
  Location() = default;
  Location(const char* function_name, const char* file_name, int line_number)
      : function_name_(function_name),
        file_name_(file_name),
        line_number_(line_number) {}

  // The call site of the caller (filled in by the compiler).
  static Location Current(const char* function_name = __builtin_FUNCTION(),
                          const char* file_name = __builtin_FILE(),
                          int line_number = __builtin_LINE()) {
    return Location(function_name, file_name, line_number);
  }

  bool has_source_info() const { return function_name_ && file_name_; }
  const char* function_name() const { return function_name_; }
  const char* file_name() const { return file_name_; }
  int line_number() const { return line_number_; }

  // "Function@file:line"; just the function name, or "unknown", when the
  // file is not known.
  std::string ToString() const;

  friend bool operator==(const Location& a, const Location& b);

 private:
  const char* function_name_ = nullptr;
  const char* file_name_ = nullptr;
  int line_number_ = -1;
};

std::ostream& operator<<(std::ostream& os, const Location& location);

}  // namespace base

#define FROM_HERE ::base::Location(__func__, __FILE__, __LINE__)
#define FROM_HERE_WITH_EXPLICIT_FUNCTION(function_name) \
  ::base::Location(function_name, __FILE__, __LINE__)

#endif  // BASE_LOCATION_H_
