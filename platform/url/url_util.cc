/*
 * Keeps the process-wide lists of standard, secure and CORS-enabled schemes. The Add functions
 * lower-case a name and append it to one list, and the getters return references to the live
 * lists, so a later registration shows through them and may invalidate iterators.
 */
#include "url/url_util.h"

#include <algorithm>

#include "base/no_destructor.h"
#include "base/strings/string_util.h"

namespace url {

namespace {

struct SchemeRegistry {
  // Starts empty because the built-in special schemes are matched in code, not stored.
  std::vector<std::string> standard;
  std::vector<std::string> secure = {"https", "about", "data", "wss"};
  std::vector<std::string> cors_enabled = {"https", "http", "data"};
};

SchemeRegistry& Registry() {
  // Built on first use and never destroyed, so the lists stay usable during shutdown.
  static base::NoDestructor<SchemeRegistry> registry;
  return *registry;
}

void AddTo(std::vector<std::string>* list, std::string_view scheme) {
  if (scheme.empty())
    return;
  std::string lower = base::ToLowerASCII(scheme);
  // The linear search drops duplicates while keeping registration order.
  if (std::find(list->begin(), list->end(), lower) == list->end())
    list->push_back(std::move(lower));
}

bool IsBuiltInSpecialScheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" ||
         scheme == "wss" || scheme == "ftp" || scheme == "file";
}

}  // namespace

void AddStandardScheme(std::string_view new_scheme, SchemeType scheme_type) {
  // Registering "HTTP" is a no-op, which keeps built-in names out of
  // GetRegisteredStandardSchemes().
  if (IsBuiltInSpecialScheme(base::ToLowerASCII(new_scheme)))
    return;
  AddTo(&Registry().standard, new_scheme);
}

void AddSecureScheme(std::string_view new_scheme) {
  AddTo(&Registry().secure, new_scheme);
}

void AddCorsEnabledScheme(std::string_view new_scheme) {
  AddTo(&Registry().cors_enabled, new_scheme);
}

bool IsStandardScheme(std::string_view scheme) {
  if (IsBuiltInSpecialScheme(scheme))
    return true;
  const std::vector<std::string>& standard = Registry().standard;
  // The comparison is exact and the stored names are lower case, so the argument must be too.
  return std::find(standard.begin(), standard.end(), scheme) != standard.end();
}

const std::vector<std::string>& GetRegisteredStandardSchemes() {
  return Registry().standard;
}

const std::vector<std::string>& GetSecureSchemes() {
  return Registry().secure;
}

const std::vector<std::string>& GetCorsEnabledSchemes() {
  return Registry().cors_enabled;
}

ScopedSchemeRegistryForTests::ScopedSchemeRegistryForTests() {
  // Earlier registrations are discarded, not saved; the destructor resets to the initial lists
  // again.
  Registry() = SchemeRegistry();
}

ScopedSchemeRegistryForTests::~ScopedSchemeRegistryForTests() {
  Registry() = SchemeRegistry();
}

}  // namespace url
