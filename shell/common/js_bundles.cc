/*
 * Finds an embedded bundle by scanning the table in order and comparing ids by content, so the
 * first match wins.
 */
#include "shell/common/js_bundles.h"

namespace kestrune {

const JsBundle* FindJsBundle(std::string_view id) {
  for (size_t i = 0; i < kJsBundleCount; ++i) {
    if (id == kJsBundles[i].id)
      return &kJsBundles[i];
  }
  return nullptr;
}

}  // namespace kestrune
