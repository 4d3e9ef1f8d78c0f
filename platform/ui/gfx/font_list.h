#ifndef UI_GFX_FONT_LIST_H_
#define UI_GFX_FONT_LIST_H_

#include <string>

#include "ui/gfx/geometry/size.h"

typedef struct _PangoFontDescription PangoFontDescription;

namespace gfx {

// A font for user-interface text, described for pango. The default one is
// the desktop's ("gtk-font-name" of GTK, "sans 10" without GTK).
class FontList {
 public:
  FontList();
  explicit FontList(const std::string& description);
  FontList(const FontList& other);
  FontList& operator=(const FontList& other);
  ~FontList();

  // The same family and style, `size_delta` points larger (smaller when
  // negative; never below 1).
  FontList DeriveWithSizeDelta(int size_delta) const;
  // The same font at a CSS weight (400 normal, 700 bold).
  FontList DeriveWithWeight(int weight) const;

  // The distance from the top of a line to the top of the next one, in
  // device-independent units.
  int GetHeight() const;
  // The size of `text` on one line.
  Size GetStringSize(const std::u16string& text) const;

  const PangoFontDescription* font_description() const { return font_; }

 private:
  PangoFontDescription* font_ = nullptr;
};

}  // namespace gfx

#endif  // UI_GFX_FONT_LIST_H_
