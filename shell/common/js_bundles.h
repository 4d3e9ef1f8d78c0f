#ifndef SHELL_COMMON_JS_BUNDLES_H_
#define SHELL_COMMON_JS_BUNDLES_H_

#include <cstddef>
#include <string_view>

namespace kestrune {

// One JavaScript bundle built from lib/ and embedded in the executable.
struct JsBundle {
  const char* id;
  const char* source;
  size_t length;
};

extern const JsBundle kJsBundles[];
extern const size_t kJsBundleCount;

// Returns the bundle with `id` ("kestrune/js2c/<name>"), or null.
const JsBundle* FindJsBundle(std::string_view id);

}  // namespace kestrune

#endif  // SHELL_COMMON_JS_BUNDLES_H_
