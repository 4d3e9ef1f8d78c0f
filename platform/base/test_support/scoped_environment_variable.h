#ifndef BASE_TEST_SUPPORT_SCOPED_ENVIRONMENT_VARIABLE_H_
#define BASE_TEST_SUPPORT_SCOPED_ENVIRONMENT_VARIABLE_H_

#include <stdlib.h>

#include <optional>
#include <string>

namespace base::test {

// Sets (or, given nullopt, removes) one environment variable for the life
// of the object and puts the previous state back afterwards.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(const char* name, std::optional<std::string> value)
      : name_(name) {
    if (const char* old = getenv(name))
      old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) =
      delete;
  ~ScopedEnvironmentVariable() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }

 private:
  const std::string name_;
  std::optional<std::string> old_;
};

}  // namespace base::test

#endif  // BASE_TEST_SUPPORT_SCOPED_ENVIRONMENT_VARIABLE_H_
