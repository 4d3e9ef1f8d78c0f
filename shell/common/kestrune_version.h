#ifndef SHELL_COMMON_KESTRUNE_VERSION_H_
#define SHELL_COMMON_KESTRUNE_VERSION_H_

// The framework's own release number (major.minor.patch). Keep it equal to
// the project version in CMakeLists.txt: the crash reporter, the user agent
// and process.versions all report it.
#define KESTRUNE_VERSION_STRING "0.1.0"

// The version of the browser engine the framework is built against, as the
// user agent and process.versions report it.
#define KESTRUNE_ENGINE_VERSION_STRING "120.0.6099.291"

#endif  // SHELL_COMMON_KESTRUNE_VERSION_H_
