#ifndef URL_URL_UTIL_H_
#define URL_URL_UTIL_H_

#include <string>
#include <string_view>
#include <vector>

namespace url {

// How a registered standard scheme's URLs are formed; every kind parses as
// the built-in special schemes do (an authority, a canonical path).
enum SchemeType {
  SCHEME_WITH_HOST_PORT_AND_USER_INFORMATION,
  SCHEME_WITH_HOST_AND_PORT,
  SCHEME_WITH_HOST,
  SCHEME_WITHOUT_AUTHORITY,
};

// Process-wide scheme lists. Registered once at start-up, before URLs of
// those schemes are parsed; schemes are lower-cased, and a scheme
// registered twice stands once. Main thread only while registering.
void AddStandardScheme(std::string_view new_scheme, SchemeType scheme_type);
void AddSecureScheme(std::string_view new_scheme);
void AddCorsEnabledScheme(std::string_view new_scheme);

// The built-in special schemes (http, https, ws, wss, ftp, file) and the
// registered standard ones.
bool IsStandardScheme(std::string_view scheme);
// Registered standard schemes only, in registration order.
const std::vector<std::string>& GetRegisteredStandardSchemes();
// "https", "wss", "about", "data" and the registered ones.
const std::vector<std::string>& GetSecureSchemes();
// "https", "http", "data" and the registered ones.
const std::vector<std::string>& GetCorsEnabledSchemes();

// Puts every list back as it was at start-up while alive (tests).
class ScopedSchemeRegistryForTests {
 public:
  ScopedSchemeRegistryForTests();
  ScopedSchemeRegistryForTests(const ScopedSchemeRegistryForTests&) = delete;
  ScopedSchemeRegistryForTests& operator=(const ScopedSchemeRegistryForTests&) =
      delete;
  ~ScopedSchemeRegistryForTests();
};

}  // namespace url

#endif  // URL_URL_UTIL_H_
