/*
 * Works out how the application presents itself: its name, version and user agent, plus the user's
 * languages as hyphenated tags. The name is taken from the override, then the desktop entry, then
 * the framework; the version and the user agent both branch on that result. Overrides are two
 * process-wide strings handed out by mutable reference, where empty means unset. Results are
 * computed anew on each call, so a later override shows at the next one.
 */
#include "shell/common/application_info.h"

#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <string.h>
#include <sys/utsname.h>

#include "base/logging.h"
#include "base/no_destructor.h"
#include "base/strings/string_util.h"
#include "base/strings/stringprintf.h"
#include "shell/common/kestrune_version.h"
#include "shell/common/platform_util.h"

namespace kestrune {

namespace {

// The "Name" of the desktop entry the application was started from, or
// empty.
std::string GetDesktopEntryName() {
  std::string desktop_id;
  if (!platform_util::GetDesktopName(&desktop_id) || desktop_id.empty())
    return std::string();
  GDesktopAppInfo* info = g_desktop_app_info_new(desktop_id.c_str());
  if (!info)
    return std::string();
  std::string name;
  // GLib returns a copy that the caller must free. This reads the plain key, not a translation, so
  // the name does not vary with the user's locale.
  if (char* value = g_desktop_app_info_get_string(info, "Name")) {
    name = value;
    g_free(value);
  }
  g_object_unref(info);
  return name;
}

// "X11; Linux x86_64", as the engine describes this platform.
std::string GetOSDescription() {
  struct utsname info;
  if (uname(&info) != 0 || info.machine[0] == '\0')
    return "X11; Linux";
  return std::string("X11; Linux ") + info.machine;
}

std::string BuildUserAgentFromProduct(const std::string& product) {
  return base::StringPrintf(
      "Mozilla/5.0 (%s) AppleWebKit/537.36 (KHTML, like Gecko) %s "
      "Safari/537.36",
      GetOSDescription().c_str(), product.c_str());
}

bool IsScriptSubtag(std::string_view tag) {
  if (tag.size() != 4)
    return false;
  for (char c : tag) {
    if (!base::IsAsciiAlpha(c))
      return false;
  }
  return true;
}

// Two letters ("US") or three digits ("419"). Three letters do not count and end up among the
// trailing subtags.
bool IsRegionSubtag(std::string_view tag) {
  if (tag.size() == 2)
    return base::IsAsciiAlpha(tag[0]) && base::IsAsciiAlpha(tag[1]);
  if (tag.size() == 3) {
    for (char c : tag) {
      if (!base::IsAsciiDigit(c))
        return false;
    }
    return true;
  }
  return false;
}

}  // namespace

// Assigning through the reference sets the override. The string is never destroyed, so the
// reference holds even during exit.
std::string& OverriddenApplicationName() {
  static base::NoDestructor<std::string> name;
  return *name;
}

std::string& OverriddenApplicationVersion() {
  static base::NoDestructor<std::string> version;
  return *version;
}

std::string GetApplicationName() {
  const std::string& overridden = OverriddenApplicationName();
  if (!overridden.empty())
    return overridden;
  // An entry without a usable name must not give the application an empty
  // one: directories are named after it.
  std::string desktop_name = GetDesktopEntryName();
  if (!desktop_name.empty())
    return desktop_name;
  return kFrameworkName;
}

std::string GetApplicationVersion() {
  // Under the framework's name the version is the framework's too, and the version override is not
  // consulted.
  if (GetApplicationName() == kFrameworkName)
    return KESTRUNE_VERSION_STRING;
  const std::string& overridden = OverriddenApplicationVersion();
  if (!overridden.empty())
    return overridden;
  LOG(WARNING) << "No version found. Was app.setVersion() called?";
  return "0.0";
}

std::string GetApplicationUserAgent() {
  std::string name;
  // A space would split the product token: "My App" at version 1.2 becomes "MyApp/1.2", followed
  // by the engine and framework tokens.
  base::RemoveChars(GetApplicationName(), " ", &name);
  std::string product;
  if (name == kFrameworkName) {
    product = "Chrome/" KESTRUNE_ENGINE_VERSION_STRING
              " Kestrune/" KESTRUNE_VERSION_STRING;
  } else {
    product = base::StringPrintf(
        "%s/%s Chrome/%s Kestrune/" KESTRUNE_VERSION_STRING, name.c_str(),
        GetApplicationVersion().c_str(), KESTRUNE_ENGINE_VERSION_STRING);
  }
  return BuildUserAgentFromProduct(product);
}

std::vector<std::string> GetPreferredLanguages() {
  std::vector<std::string> languages;
  // The list is null-terminated, in order of preference and owned by GLib, so nothing is freed
  // here. Entries that differ only in codeset give equal tags, and both are kept.
  for (const char* const* names = g_get_language_names(); names && *names;
       ++names) {
    // "C" with a codeset ("C.UTF-8") is still the POSIX locale, no language.
    const std::string_view name(*names);
    const std::string_view bare = name.substr(0, name.find_first_of(".@"));
    if (bare != "C" && bare != "POSIX")
      languages.push_back(CanonicalizeLocaleName(name));
  }
  return languages;
}

// Turns a POSIX locale name into a hyphenated tag: "sr_RS.UTF-8@latin" loses the codeset, splits
// into "sr" and "RS", and comes out as "sr-RS-latin".
std::string CanonicalizeLocaleName(std::string_view name) {
  std::string_view modifier;
  // The modifier has to come off before the codeset: cutting at '.' first would discard it too.
  if (size_t at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  name = name.substr(0, name.find('.'));

  // The first field is the language even when empty ("_US"); empty fields
  // after it are skipped.
  std::vector<std::string_view> subtags;
  size_t end = name.find_first_of("-_");
  std::string_view language = name.substr(0, end);
  while (end != std::string_view::npos) {
    name.remove_prefix(end + 1);
    end = name.find_first_of("-_");
    std::string_view tag = name.substr(0, end);
    if (!tag.empty())
      subtags.push_back(tag);
  }

  std::string result =
      language.empty() ? std::string("und") : base::ToLowerASCII(language);
  // Script and region are recognised only in that order right after the language; whatever does
  // not match falls through to the lowercase tail. "zh_hant_tw" gives "zh-Hant-TW", but
  // "zh_tw_hant" gives "zh-TW-hant".
  size_t next = 0;
  if (next < subtags.size() && IsScriptSubtag(subtags[next])) {
    std::string script = base::ToLowerASCII(subtags[next++]);
    script[0] = base::ToUpperASCII(script[0]);
    result += "-" + script;
  }
  if (next < subtags.size() && IsRegionSubtag(subtags[next]))
    result += "-" + base::ToUpperASCII(subtags[next++]);
  for (; next < subtags.size(); ++next)
    result += "-" + base::ToLowerASCII(subtags[next]);
  // "@euro" and the like are variants; "@key=value" are keywords, which are
  // not part of the name.
  if (!modifier.empty() && modifier.find('=') == std::string_view::npos)
    result += "-" + base::ToLowerASCII(modifier);
  return result;
}

}  // namespace kestrune
