#ifndef SHELL_BROWSER_UI_AUTOFILL_POPUP_H_
#define SHELL_BROWSER_UI_AUTOFILL_POPUP_H_

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "content/public/browser/global_routing_id.h"
#include "ui/gfx/geometry/rect.h"

namespace content {
class RenderFrameHost;
}

namespace kestrune {

// The datalist suggestions of a page's text field, shown in a popup
// window under (or above) the field, as wide as its widest row: the
// rows' values in bold, their labels smaller at the right. Up and Down
// move through them, Return or a click takes one (the frame fills it in),
// Escape closes the list.
class AutofillPopup {
 public:
  static constexpr int kRowHeight = 24;
  static constexpr int kBorder = 1;
  static constexpr int kTextPadding = 8;

  AutofillPopup();
  AutofillPopup(const AutofillPopup&) = delete;
  AutofillPopup& operator=(const AutofillPopup&) = delete;
  ~AutofillPopup();

  // `element` is the field in the parent window's content coordinates;
  // `content` the content area in screen coordinates.
  void Show(content::RenderFrameHost* frame, GtkWindow* parent,
            const gfx::Rect& content, const gfx::Rect& element,
            std::vector<std::u16string> values, std::vector<std::u16string> labels);
  void Hide();
  bool shown() const { return shown_; }
  // A key while the popup is shown (GDK key value); whether it is used up.
  bool OnKeyPress(guint keyval);

  // The popup's place on the screen for the current rows.
  const gfx::Rect& popup_bounds() const { return popup_bounds_; }
  static gfx::Rect PlaceBounds(const gfx::Rect& element_on_screen,
                               const gfx::Rect& available, int preferred_width,
                               int preferred_height, bool right_to_left);

 private:
  int PreferredWidth() const;
  void SelectLine(int line);
  void AcceptSelected();
  void Repaint();
  int LineFromY(int y) const;
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, AutofillPopup* self);
  static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event,
                                  AutofillPopup* self);
  static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event,
                           AutofillPopup* self);

  content::GlobalRenderFrameHostId frame_id_;
  std::vector<std::u16string> values_;
  std::vector<std::u16string> labels_;
  gfx::Rect element_;
  gfx::Rect popup_bounds_;
  int selected_ = -1;
  GtkWidget* window_ = nullptr;
  bool shown_ = false;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_AUTOFILL_POPUP_H_
