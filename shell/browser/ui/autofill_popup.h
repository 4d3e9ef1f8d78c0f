#ifndef SHELL_BROWSER_UI_AUTOFILL_POPUP_H_
#define SHELL_BROWSER_UI_AUTOFILL_POPUP_H_

#include <memory>
#include <string>
#include <vector>

#include "content/public/browser/global_routing_id.h"
#include "ui/events/keycodes/keyboard_codes.h"
#include "ui/gfx/font_list.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/gfx/geometry/rect_f.h"
#include "ui/gfx/sk_color.h"
#include "ui/views/view_observer.h"

namespace views {
class View;
}

namespace kestrune {

class AutofillPopupView;
class OsrRenderWidgetHostView;

// The datalist suggestions of a page's text field: what the rows say,
// where the popup goes (under the field, or above it when there is more
// room there), and the way back to the frame when a row is taken. Drawn by
// an AutofillPopupView while shown.
class AutofillPopup : public views::ViewObserver {
 public:
  static constexpr int kRowHeight = 24;
  static constexpr int kPopupBorderThickness = 1;
  static constexpr int kEndPadding = 8;

  AutofillPopup();
  AutofillPopup(const AutofillPopup&) = delete;
  AutofillPopup& operator=(const AutofillPopup&) = delete;
  ~AutofillPopup() override;

  // Shows the popup for the field at `bounds` (`parent`'s coordinates).
  // `offscreen_view`, for pages drawn offscreen, takes the popup into the
  // page's frames.
  void CreateView(content::GlobalRenderFrameHostId frame,
                  OsrRenderWidgetHostView* offscreen_view,
                  views::View* parent,
                  const gfx::RectF& bounds);
  void SetItems(std::vector<std::u16string> values,
                std::vector<std::u16string> labels);
  void Hide();
  void UpdatePopupBounds();
  void AcceptSuggestion(int index);

  bool shown() const { return view_ != nullptr; }
  // A key of the page while shown; whether the popup used it up.
  bool OnKeyPress(ui::KeyboardCode key);

  int line_count() const { return static_cast<int>(values_.size()); }
  const std::u16string& value_at(int i) const { return values_[i]; }
  // A renderer may send fewer labels than values: the missing ones are
  // empty.
  const std::u16string& label_at(int i) const;
  gfx::Rect RowBounds(int row) const;
  int LineFromY(int y) const;
  const gfx::FontList& value_font_list() const { return bold_font_list_; }
  const gfx::FontList& label_font_list() const { return smaller_font_list_; }
  gfx::Rect BoundsInParentView() const;
  int PreferredWidth() const;
  const gfx::Rect& popup_bounds() const { return popup_bounds_; }
  const gfx::Rect& element_bounds() const { return element_bounds_; }
  views::View* parent_view() const { return parent_view_; }
  AutofillPopupView* view() const { return view_; }

  // The view tells the popup that it is going.
  void ViewDestroyed(AutofillPopupView* view);

  // Where a popup of `preferred` size goes for a field at `element` (both
  // in screen coordinates) inside `area`.
  static gfx::Rect PlacePopup(const gfx::Rect& element,
                              const gfx::Rect& area,
                              const gfx::Size& preferred,
                              bool right_to_left);

  // views::ViewObserver:
  void OnViewBoundsChanged(views::View* observed_view) override;
  void OnViewIsDeleting(views::View* observed_view) override;

 private:
  gfx::Rect popup_bounds_;
  gfx::Rect element_bounds_;
  std::vector<std::u16string> values_;
  std::vector<std::u16string> labels_;
  gfx::FontList smaller_font_list_;
  gfx::FontList bold_font_list_;
  content::GlobalRenderFrameHostId frame_id_;
  AutofillPopupView* view_ = nullptr;
  views::View* parent_view_ = nullptr;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_AUTOFILL_POPUP_H_
