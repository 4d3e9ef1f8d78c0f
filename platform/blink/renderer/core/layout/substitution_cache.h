#ifndef BLINK_RENDERER_CORE_LAYOUT_SUBSTITUTION_CACHE_H_
#define BLINK_RENDERER_CORE_LAYOUT_SUBSTITUTION_CACHE_H_

#include <string>
#include <string_view>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/layout/custom_properties.h"
#include "blink/renderer/core/layout/var_dependencies.h"

namespace blink {

// Declaration blocks with var()s, substituted (SubstituteCustomProperties)
// and parsed once for each set of custom property values they see: the
// many elements a rule matches mostly see the same ones. A block's result
// is taken again only when every lookup its substitution made answers as
// it did then, so it is the result substituting afresh would give.
class SubstitutionCache {
 public:
  struct Result {
    // The block with its var()s replaced.
    const std::string* text;
    // `text` parsed; null when it must be parsed for the element itself
    // (what is left of a var() there).
    const litehtml::style* parsed;
    // The custom properties the block reads (VarDependencies::Add).
    const VarDependencies* dependencies;
  };
  // Valid until the next call on this thread. `cascaded` may be empty,
  // as SubstituteCustomProperties takes it.
  static Result Substitute(std::string_view declarations,
                           const std::string& base_url,
                           const CustomPropertyLookup& lookup,
                           const CustomPropertyLookup& cascaded);
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_SUBSTITUTION_CACHE_H_
