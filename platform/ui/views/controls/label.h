#ifndef UI_VIEWS_CONTROLS_LABEL_H_
#define UI_VIEWS_CONTROLS_LABEL_H_

#include <string>

#include "ui/gfx/sk_color.h"
#include "ui/gfx/font_list.h"
#include "ui/views/view.h"

namespace views {

// One line of text in the desktop's font, cut with an ellipsis when it
// does not fit.
class Label : public View {
 public:
  enum class HorizontalAlignment { kLeft, kCenter };

  Label();
  explicit Label(const std::u16string& text);
  ~Label() override;

  const char* GetClassName() const override;

  void SetText(const std::u16string& text);
  const std::u16string& GetText() const { return text_; }
  void SetEnabledColor(SkColor color);
  SkColor GetEnabledColor() const { return enabled_color_; }
  void SetHorizontalAlignment(HorizontalAlignment alignment);
  void SetFontList(const gfx::FontList& font_list);
  const gfx::FontList& font_list() const { return font_list_; }
  // Kept for callers that tune them; painting through pango does not use
  // them.
  void SetSubpixelRenderingEnabled(bool enabled) {}
  void SetAutoColorReadabilityEnabled(bool enabled) {}

 protected:
  gfx::Size CalculatePreferredSize() const override;
  void OnPaint(gfx::Canvas* canvas) override;

 private:
  std::u16string text_;
  SkColor enabled_color_ = SK_ColorBLACK;
  HorizontalAlignment alignment_ = HorizontalAlignment::kCenter;
  gfx::FontList font_list_;
};

}  // namespace views

#endif  // UI_VIEWS_CONTROLS_LABEL_H_
