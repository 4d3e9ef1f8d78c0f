#ifndef BLINK_RENDERER_CORE_LAYOUT_FILE_INPUT_PAINTER_H_
#define BLINK_RENDERER_CORE_LAYOUT_FILE_INPUT_PAINTER_H_

#include <cairo.h>

#include <string>

#include <litehtml/litehtml.h>

namespace blink {

class PageContainer;
struct ControlPaintInfo;

// A file input as browsers show it: a "Choose File" button, then the
// chosen file's name (or how many there are), or that there is none.
// `multiple` inputs say so in the plural.
std::string FileInputButtonLabel(bool multiple);
// `chosen` is what the input holds: empty, one name, or "N files".
std::string FileInputStatusLabel(bool multiple, const std::string& chosen);

// The room the button takes around its label, and the gap after it.
constexpr int kFileButtonPaddingX = 8;
constexpr int kFileButtonPaddingY = 3;
constexpr int kFileButtonGap = 4;

// The width of the whole control (button, gap, status) in `font`.
int FileInputWidth(PageContainer* container, litehtml::uint_ptr font,
                   bool multiple, const std::string& chosen);

void PaintFileInput(cairo_t* cr, const ControlPaintInfo& info);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_FILE_INPUT_PAINTER_H_
