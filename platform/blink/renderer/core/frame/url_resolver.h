#ifndef BLINK_RENDERER_CORE_FRAME_URL_RESOLVER_H_
#define BLINK_RENDERER_CORE_FRAME_URL_RESOLVER_H_

#include <string_view>

#include "url/gurl.h"

namespace blink {

// Resolves `relative` against `base` the way documents resolve their URLs
// (an absolute URL stands alone; "//host", "/path", "?query", "#frag" and
// relative paths take the base's missing parts). Invalid when `relative`
// is not absolute and the base cannot be a base (no host and no path).
GURL ResolveURL(const GURL& base, std::string_view relative);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_URL_RESOLVER_H_
