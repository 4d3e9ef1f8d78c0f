#ifndef SHELL_COMMON_APPLICATION_INFO_H_
#define SHELL_COMMON_APPLICATION_INFO_H_

#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The framework's own name: the application name when the running
// application declares none.
inline constexpr char kFrameworkName[] = "Kestrune";

// The name and version the application declared (app.setName and
// app.setVersion); empty until then. Main thread only.
std::string& OverriddenApplicationName();
std::string& OverriddenApplicationVersion();

// The declared name; else the "Name" of the desktop entry named by
// CHROME_DESKTOP, when there is one with a non-empty name; else "Kestrune".
std::string GetApplicationName();

// The framework version when the name is "Kestrune" (no application of its
// own); else the declared version; else "0.0", with a warning.
std::string GetApplicationVersion();

// The default user agent: the engine's Linux template around the product
// "<Name>/<version> Chrome/<engine> Kestrune/<framework>", the name without
// spaces and only the framework part when the name is "Kestrune".
std::string GetApplicationUserAgent();

// The desktop's languages, most preferred first, as canonical locale names
// ("en_US.UTF-8" -> "en-US"); the POSIX locale "C" is left out.
std::vector<std::string> GetPreferredLanguages();

// The canonical spelling of one locale name: language in lower case
// ("und" when missing), a four-letter script in title case, the region in
// upper case, then variants and an "@modifier" in lower case, joined with
// '-'; a ".codeset" is dropped. "de_DE.UTF-8@euro" -> "de-DE-euro".
std::string CanonicalizeLocaleName(std::string_view name);

}  // namespace kestrune

#endif  // SHELL_COMMON_APPLICATION_INFO_H_
