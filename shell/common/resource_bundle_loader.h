#ifndef SHELL_COMMON_RESOURCE_BUNDLE_LOADER_H_
#define SHELL_COMMON_RESOURCE_BUNDLE_LOADER_H_

#include <string>

namespace kestrune {

// Loads the shared resource bundle for `locale` with "resources.pak" from
// the executable's directory (a missing pack leaves the bundle without its
// data). Returns the locale actually loaded. The shared bundle must not
// exist yet; if it does, it is left as it is and its locale returned.
std::string LoadResourceBundle(const std::string& locale);

}  // namespace kestrune

#endif  // SHELL_COMMON_RESOURCE_BUNDLE_LOADER_H_
