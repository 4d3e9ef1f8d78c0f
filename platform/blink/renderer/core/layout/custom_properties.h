#ifndef BLINK_RENDERER_CORE_LAYOUT_CUSTOM_PROPERTIES_H_
#define BLINK_RENDERER_CORE_LAYOUT_CUSTOM_PROPERTIES_H_

#include <functional>
#include <string>
#include <string_view>

namespace blink {

// The value a custom property has when it has none: what a cycle or a
// var() without value and fallback leaves. Lookups take it for unset
// (while it still hides what the parent has).
inline constexpr char kInvalidCustomValue[] = "initial";

// The custom property `name` (with its "--") as the element has it so far
// (from earlier rules or inherited), already substituted; null when none.
using CustomPropertyLookup = std::function<const char*(const std::string&)>;

// `declarations` with every var() replaced: by the custom property (the
// block's own first, in any order, then `lookup`'s), else by its fallback.
// A custom property caught in a cycle, or resting on one that has no
// value, becomes kInvalidCustomValue; any other declaration that cannot
// be substituted is dropped. The result is rewritten as style sheets are
// (RewriteDeclarationValues).
// `cascaded`, when given, answers first: what the element's rules set
// already (the cascade's winners, ahead of the block's own).
std::string SubstituteCustomProperties(
    std::string_view declarations, const CustomPropertyLookup& lookup,
    const CustomPropertyLookup& cascaded = nullptr);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_CUSTOM_PROPERTIES_H_
