#ifndef BLINK_RENDERER_CORE_FRAME_CSS_REFERENCE_REWRITER_H_
#define BLINK_RENDERER_CORE_FRAME_CSS_REFERENCE_REWRITER_H_

#include <functional>
#include <optional>
#include <string>

namespace blink {

// The files a style sheet's text names: url() anywhere and the string form
// of @import. Comments and other strings are passed over, so a "url(" in
// them names nothing.
enum class CSSReferenceKind { kURL, kImport };

// `replace` gets each reference as written (unescaped, without quotes or
// blanks) and answers what to write in its place, or nullopt to leave that
// reference as it is. A replaced reference is written as url("...").
using CSSReferenceReplacer = std::function<std::optional<std::string>(
    const std::string& reference, CSSReferenceKind kind)>;

std::string RewriteCSSReferences(const std::string& text,
                                 const CSSReferenceReplacer& replace);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_CSS_REFERENCE_REWRITER_H_
