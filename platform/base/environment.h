#ifndef BASE_ENVIRONMENT_H_
#define BASE_ENVIRONMENT_H_

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace base {

namespace env_vars {
inline constexpr char kHome[] = "HOME";
}  // namespace env_vars

// Access to the process environment. Virtual so that code reading the
// environment can be tested with a fake.
class Environment {
 public:
  virtual ~Environment();

  // The environment of the current process.
  static std::unique_ptr<Environment> Create();

  // Returns true and the value (possibly empty) if the variable is set. If
  // it is not, the name with the case of its letters flipped is tried too,
  // since both HTTP_PROXY and http_proxy styles are common.
  virtual bool GetVar(std::string_view variable_name, std::string* result) = 0;
  virtual bool HasVar(std::string_view variable_name);
  // Fails for an empty name, a name containing '=' or NUL, or a value
  // containing NUL (which the environment cannot hold).
  virtual bool SetVar(std::string_view variable_name,
                      const std::string& new_value) = 0;
  // Succeeds (and does nothing) if the variable was not set.
  virtual bool UnSetVar(std::string_view variable_name) = 0;
};

using NativeEnvironmentString = std::string;
using EnvironmentMap =
    std::map<NativeEnvironmentString, NativeEnvironmentString>;

// Returns the "K=V" strings of `env` (a null-terminated array such as
// `environ`; null is an empty environment) with `changes` applied: a
// non-empty value sets the variable, an empty value removes it. Unchanged
// entries keep their order; changed and new ones follow in key order.
// Entries of `changes` that the environment cannot hold (empty name, '=' or
// NUL in the name, NUL in the value) are ignored, leaving the variable as
// inherited.
std::vector<std::string> AlterEnvironment(const char* const* env,
                                          const EnvironmentMap& changes);

}  // namespace base

#endif  // BASE_ENVIRONMENT_H_
