#ifndef SHELL_BROWSER_UI_VIEWS_SUBMENU_BUTTON_H_
#define SHELL_BROWSER_UI_VIEWS_SUBMENU_BUTTON_H_

#include <string>

#include "ui/views/controls/button/menu_button.h"

namespace kestrune {

// A top-level item of the in-window menu bar: its label without the
// mnemonic marker, and the mnemonic letter underlined while mnemonics are
// shown.
class SubmenuButton : public views::MenuButton {
 public:
  SubmenuButton(PressedCallback callback,
                const std::u16string& label,
                SkColor background_color);
  SubmenuButton(const SubmenuButton&) = delete;
  SubmenuButton& operator=(const SubmenuButton&) = delete;
  ~SubmenuButton() override;

  const char* GetClassName() const override;

  void SetMnemonicVisible(bool visible);
  bool mnemonic_visible() const { return show_underline_; }
  void SetUnderlineColor(SkColor color);
  // Upper case for a to z; 0 when the label has none.
  char16_t GetMnemonic() const { return mnemonic_; }
  int underline_start() const { return underline_start_; }
  int underline_end() const { return underline_end_; }

 protected:
  void OnPaint(gfx::Canvas* canvas) override;

 private:
  char16_t mnemonic_ = 0;
  bool show_underline_ = false;
  int underline_start_ = 0;
  int underline_end_ = 0;
  int text_width_ = 0;
  int text_height_ = 0;
  SkColor underline_color_ = SK_ColorBLACK;
  SkColor background_color_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_SUBMENU_BUTTON_H_
