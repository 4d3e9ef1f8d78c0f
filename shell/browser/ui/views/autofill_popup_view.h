#ifndef SHELL_BROWSER_UI_VIEWS_AUTOFILL_POPUP_VIEW_H_
#define SHELL_BROWSER_UI_VIEWS_AUTOFILL_POPUP_VIEW_H_

#include <memory>
#include <optional>

#include "base/memory/weak_ptr.h"
#include "ui/events/keycodes/keyboard_codes.h"
#include "ui/gfx/sk_color.h"
#include "ui/views/view.h"
#include "ui/views/widget/widget_delegate.h"
#include "ui/views/widget/widget_observer.h"

namespace gfx {
class Canvas;
}

namespace views {
class Widget;
}

namespace kestrune {

class AutofillPopup;
class OsrRenderWidgetHostView;
class OsrViewProxy;

// Draws an AutofillPopup in a popup widget of its own over the window (or,
// for a page drawn offscreen, into a bitmap that the page's frames show)
// and turns keys and the pointer into the choice of a row.
class AutofillPopupView : public views::View,
                          public views::WidgetDelegate,
                          public views::WidgetObserver {
 public:
  // The colours of the rows, the text and the border.
  struct Colors {
    SkColor background;
    SkColor selected_background;
    SkColor value_text;
    SkColor selected_value_text;
    SkColor label_text;
    SkColor border;
  };

  AutofillPopupView(AutofillPopup* popup,
                    views::Widget* parent_widget,
                    OsrRenderWidgetHostView* offscreen_view);
  AutofillPopupView(const AutofillPopupView&) = delete;
  AutofillPopupView& operator=(const AutofillPopupView&) = delete;
  ~AutofillPopupView() override;

  void Show();
  // Takes the popup off the screen at once; the view goes in a later task
  // (it may be in the middle of handling its own event).
  void Hide();
  void UpdateBoundsAndRedraw();
  // The suggestions changed.
  void RebuildRows();
  bool OnKeyPress(ui::KeyboardCode key);

  std::optional<int> selected_line() const { return selected_line_; }
  // The view standing for row `row` (for assistive technology), or null.
  views::View* row_view(int row) const;
  views::Widget* popup_widget() const { return widget_.get(); }
  OsrViewProxy* view_proxy() const { return view_proxy_.get(); }
  static Colors ThemeColors();

  // views::View:
  void GetAccessibleNodeData(ui::AXNodeData* node_data) const override;
  bool OnMousePressed(const ui::MouseEvent& event) override;
  bool OnMouseDragged(const ui::MouseEvent& event) override;
  void OnMouseReleased(const ui::MouseEvent& event) override;
  void OnMouseMoved(const ui::MouseEvent& event) override;
  void OnMouseExited(const ui::MouseEvent& event) override;
  bool AcceleratorPressed(const ui::Accelerator& accelerator) override;

  // views::WidgetDelegate:
  views::View* GetContentsView() override;
  bool CanActivate() const override;

  // views::WidgetObserver:
  void OnWidgetBoundsChanged(views::Widget* widget,
                             const gfx::Rect& new_bounds) override;
  void OnWidgetActivationChanged(views::Widget* widget, bool active) override;
  void OnWidgetDestroying(views::Widget* widget) override;

 protected:
  // views::View:
  void OnPaint(gfx::Canvas* canvas) override;
  // The rows are painted with the popup; their views draw nothing.
  void PaintChildren(gfx::Canvas* canvas) override {}

 private:
  // One child view per row, in row order.
  void CreateRowViews();
  void PlaceRowViews();
  void PaintPopup(gfx::Canvas* canvas);
  void PaintRow(gfx::Canvas* canvas, int row, const gfx::Rect& bounds);
  void PaintOffscreen();
  void SelectLine(std::optional<int> line);
  void ClearSelectedLine();
  bool AcceptSelectedLine();
  void AcceptLineAt(const gfx::Point& point);
  void SelectLineAt(const gfx::Point& point);
  bool InPopup(const gfx::Point& point) const;
  void StopObservingParent();
  void HidePopup();

  AutofillPopup* popup_;
  views::Widget* parent_widget_;
  std::unique_ptr<views::Widget> widget_;
  std::optional<int> selected_line_;
  std::unique_ptr<OsrViewProxy> view_proxy_;
  Colors colors_;
  bool hidden_ = false;
  base::WeakPtrFactory<AutofillPopupView> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_VIEWS_AUTOFILL_POPUP_VIEW_H_
