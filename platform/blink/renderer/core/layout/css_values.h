#ifndef BLINK_RENDERER_CORE_LAYOUT_CSS_VALUES_H_
#define BLINK_RENDERER_CORE_LAYOUT_CSS_VALUES_H_

// Values the layout engine cannot read, rewritten into forms it can
// before it parses them: colours in hsl()/hsla(), rgb() in space syntax
// or with percentages and `/ alpha`, and 4 or 8 digit hex become rgb() or
// rgba() with commas; a gradient in a background becomes an image URL of
// our own scheme, which is never fetched and which the container paints.

#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include <litehtml/litehtml.h>

namespace blink {

inline constexpr char kGradientScheme[] = "kestrune-gradient:";

// The text of a whole style sheet, with every declaration's value
// rewritten (selectors, strings and comments stay as they are).
std::string RewriteStyleSheetValues(const std::string& sheet);
// The same for a list of declarations (a style attribute).
std::string RewriteDeclarationValues(const std::string& declarations);

// A colour in any of the forms above, or one the engine knows by itself
// (names, 3 or 6 digit hex), resolved with `container` for system names.
bool ParseCssColor(const std::string& text, litehtml::document_container* container,
                   litehtml::web_color* out);

// `s` split at `sep` outside strings and brackets (at white space, without
// empty parts, when `sep` is a space).
std::vector<std::string_view> SplitCssTopLevel(std::string_view s, char sep);

bool IsGradientImage(const std::string& src);
// Paints the gradient an image URL of our scheme stands for over
// `area` (the box it is sized to) on `cr`, inside its current clip.
// Returns false when the gradient cannot be read.
bool PaintGradient(cairo_t* cr, const std::string& src,
                   const litehtml::position& area,
                   litehtml::document_container* container);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_CSS_VALUES_H_
