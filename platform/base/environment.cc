/*
 * Reads and changes the process environment through the C library, and separately builds an
 * environment block for use elsewhere. Names are checked before they reach the C functions, which
 * take null-terminated strings. AlterEnvironment() leaves the process untouched: it merges a given
 * block with a set of changes and returns new "NAME=value" strings.
 */
#include "base/environment.h"

#include <stdlib.h>

#include "base/strings/string_util.h"

namespace base {

namespace {

// An '=' would end the name early in a "NAME=value" entry, and an embedded null would cut it short
// once passed as a C string.
bool IsValidName(std::string_view name) {
  return !name.empty() && name.find('=') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

class EnvironmentImpl : public Environment {
 public:
  bool GetVar(std::string_view variable_name, std::string* result) override {
    if (GetVarImpl(variable_name, result))
      return true;
    if (variable_name.empty())
      return false;
    // The exact name has priority. The fallback converts the whole name, with the direction chosen
    // by its first character: "http_proxy" is retried as "HTTP_PROXY", but "Path" as "path". Names
    // starting with another character, such as "_x", get no second try.
    std::string alternate_case_var;
    if (IsAsciiLower(variable_name[0]))
      alternate_case_var = ToUpperASCII(variable_name);
    else if (IsAsciiUpper(variable_name[0]))
      alternate_case_var = ToLowerASCII(variable_name);
    else
      return false;
    return GetVarImpl(alternate_case_var, result);
  }

  bool SetVar(std::string_view variable_name,
              const std::string& new_value) override {
    if (!IsValidName(variable_name) ||
        new_value.find('\0') != std::string::npos) {
      return false;
    }
    // The copy supplies the terminating null that a string_view need not have. The final 1 makes
    // setenv() overwrite an existing value.
    return setenv(std::string(variable_name).c_str(), new_value.c_str(), 1) ==
           0;
  }

  bool UnSetVar(std::string_view variable_name) override {
    if (!IsValidName(variable_name))
      return false;
    return unsetenv(std::string(variable_name).c_str()) == 0;
  }

 private:
  static bool GetVarImpl(std::string_view variable_name, std::string* result) {
    if (!IsValidName(variable_name))
      return false;
    const char* value = getenv(std::string(variable_name).c_str());
    if (!value)
      return false;
    // A variable set to an empty string counts as found. The result may be null, which HasVar()
    // relies on, and it is left unchanged on failure.
    if (result)
      *result = value;
    return true;
  }
};

}  // namespace

Environment::~Environment() = default;

// static
std::unique_ptr<Environment> Environment::Create() {
  return std::make_unique<EnvironmentImpl>();
}

bool Environment::HasVar(std::string_view variable_name) {
  return GetVar(variable_name, nullptr);
}

std::vector<std::string> AlterEnvironment(const char* const* env,
                                          const EnvironmentMap& changes) {
  // A change the environment cannot represent is dropped as a whole, so the
  // inherited value (if any) survives instead of being silently truncated.
  EnvironmentMap valid_changes;
  for (const auto& [key, value] : changes) {
    if (IsValidName(key) && value.find('\0') == std::string::npos)
      valid_changes.emplace(key, value);
  }

  std::vector<std::string> result;
  for (size_t i = 0; env && env[i]; ++i) {
    std::string_view line(env[i]);
    // A line without '=' has no well-defined name; it can only be passed
    // through untouched.
    std::string_view key = line.substr(0, line.find('='));
    // Entries named in a valid change are left out here, so the new value added below does not
    // produce a duplicate name.
    if (valid_changes.find(std::string(key)) == valid_changes.end())
      result.emplace_back(line);
  }
  for (const auto& [key, value] : valid_changes) {
    // An empty value means removal: with {"A", ""}, an inherited "A=1" was skipped above and
    // nothing replaces it.
    if (!value.empty())
      result.push_back(key + "=" + value);
  }
  return result;
}

}  // namespace base
