/*
 * Draws the list of autofill suggestions and turns keys and mouse events into a selected or
 * accepted line. AutofillPopup supplies the lines, fonts and geometry. Show() puts the view in a
 * menu widget of its own; for an offscreen page the same painting goes into a bitmap handed to a
 * view proxy, and the widget stays unshown. Closing normally runs through HidePopup() to the popup
 * and back to Hide(), which cuts the links to popup and parent and schedules the view's deletion.
 */
#include "shell/browser/ui/views/autofill_popup_view.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/task/sequenced_task_runner.h"
#include "shell/browser/osr/osr_render_widget_host_view.h"
#include "shell/browser/osr/osr_view_proxy.h"
#include "shell/browser/ui/autofill_popup.h"
#include "ui/accessibility/ax_node_data.h"
#include "ui/base/accelerators/accelerator.h"
#include "ui/events/event.h"
#include "ui/gfx/canvas.h"
#include "ui/gfx/image/image_skia_rep.h"
#include "ui/views/linux_ui/gtk_style.h"
#include "ui/views/widget/widget.h"

namespace kestrune {

namespace {

constexpr int kMouseButtons = ui::EF_LEFT_MOUSE_BUTTON |
                              ui::EF_MIDDLE_MOUSE_BUTTON |
                              ui::EF_RIGHT_MOUSE_BUTTON;

bool RightToLeft() {
  return gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL;
}

// A row as assistive technology sees it: a menu item named by its value,
// selected while it is the popup's selected line. The popup paints the
// rows and takes their events itself.
class AutofillPopupRowView : public views::View {
 public:
  AutofillPopupRowView(const AutofillPopupView* popup_view, int row,
                       const std::u16string& value)
      : popup_view_(popup_view), row_(row) {
    SetAccessibleRole(ax::mojom::Role::kMenuItem);
    SetAccessibleName(value);
    SetFocusBehavior(FocusBehavior::ACCESSIBILITY_ONLY);
    SetCanProcessEventsWithinSubtree(false);
  }

  const char* GetClassName() const override { return "AutofillPopupRowView"; }

  // Reads the selection at the moment of asking, so SelectLine() has no row state to keep in step.
  void GetAccessibleNodeData(ui::AXNodeData* node_data) const override {
    views::View::GetAccessibleNodeData(node_data);
    node_data->AddState(ax::mojom::State::kFocusable);
    node_data->AddState(ax::mojom::State::kSelectable);
    if (popup_view_->selected_line() == row_)
      node_data->AddState(ax::mojom::State::kSelected);
  }

 private:
  const AutofillPopupView* const popup_view_;
  const int row_;
};

}  // namespace

// static
AutofillPopupView::Colors AutofillPopupView::ThemeColors() {
  // The colours of the desktop's menus: the popup is a list to pick from
  // as a menu is.
  Colors colors;
  colors.background = ui::GetBgColor("GtkMenu#menu");
  colors.selected_background =
      ui::GetBgColor("GtkMenu#menu GtkMenuItem#menuitem:hover");
  colors.value_text = ui::GetFgColor("GtkMenu#menu GtkMenuItem#menuitem GtkLabel");
  colors.selected_value_text =
      ui::GetFgColor("GtkMenu#menu GtkMenuItem#menuitem:hover GtkLabel");
  colors.label_text =
      ui::GetFgColor("GtkMenu#menu GtkMenuItem#menuitem:disabled GtkLabel");
  colors.border = ui::GetFgColor("GtkMenu#menu GtkMenuItem#menuitem:disabled");
  // A theme that gives the selection the background's own colour would
  // hide it.
  if (colors.selected_background == colors.background) {
    colors.selected_background = SkColorSetRGB(0xd0, 0xdc, 0xf0);
    colors.selected_value_text = colors.value_text;
  }
  return colors;
}

// The colours are read once here, so an open popup keeps them if the theme changes. A null
// offscreen_view leaves view_proxy_ empty, which is how the other methods recognise an ordinary
// window.
AutofillPopupView::AutofillPopupView(AutofillPopup* popup,
                                     views::Widget* parent_widget,
                                     OsrRenderWidgetHostView* offscreen_view)
    : popup_(popup),
      parent_widget_(parent_widget),
      colors_(ThemeColors()) {
  // The popup owns this view; neither the widget nor its view tree does.
  set_owned_by_client();
  SetFocusBehavior(FocusBehavior::ALWAYS);
  SetAccessibleRole(ax::mojom::Role::kMenu);
  SetAccessibleName(u"Autofill Menu");
  CreateRowViews();
  if (offscreen_view) {
    // The proxy leaves the offscreen view by itself when it goes.
    view_proxy_ = std::make_unique<OsrViewProxy>(this);
    offscreen_view->AddViewProxy(view_proxy_.get());
  }
}

// After Hide() the popup link is already null, so ViewDestroyed() is sent once whichever way the
// view ends. The observer is taken off the widget before the widget is destroyed, so its closing
// does not notify this half-destroyed object.
AutofillPopupView::~AutofillPopupView() {
  if (popup_)
    std::exchange(popup_, nullptr)->ViewDestroyed(this);
  StopObservingParent();
  // Unregisters itself from the offscreen view.
  view_proxy_.reset();
  if (widget_) {
    widget_->RemoveObserver(this);
    widget_.reset();
  }
}

// Runs from Hide(), again from the destructor, and even when Show() never added the observer, so
// it checks first whether there is anything to remove.
void AutofillPopupView::StopObservingParent() {
  if (parent_widget_ && parent_widget_->HasObserver(this))
    parent_widget_->RemoveObserver(this);
}

// Can be called again while the popup is up: the widget is made once, and later calls update and
// show it. Once hidden_ is set, the view does not come back. A parent that is not visible stops an
// ordinary popup but not an offscreen one.
void AutofillPopupView::Show() {
  if (!popup_ || hidden_ || !parent_widget_ || parent_widget_->IsClosed())
    return;
  if (!parent_widget_->IsVisible() && !view_proxy_)
    return;
  if (!widget_) {
    parent_widget_->AddObserver(this);
    widget_ = std::make_unique<views::Widget>();
    views::Widget::InitParams params(views::Widget::InitParams::TYPE_MENU);
    params.delegate = this;
    params.parent = parent_widget_->GetNativeView();
    params.z_order = ui::ZOrderLevel::kFloatingUIElement;
    // The parent has to keep the activation: losing it would make OnWidgetActivationChanged()
    // close the popup at once.
    params.activatable = views::Widget::InitParams::Activatable::kNo;
    params.remove_standard_frame = true;
    params.bounds = popup_->popup_bounds();
    widget_->Init(std::move(params));
    widget_->AddObserver(this);
  }
  UpdateBoundsAndRedraw();
  // An offscreen page shows the popup in its frames only.
  if (!view_proxy_)
    widget_->ShowInactive();
  NotifyAccessibilityEvent(ax::mojom::Event::kMenuStart, true);
}

void AutofillPopupView::Hide() {
  if (hidden_)
    return;
  // Set first, and popup_ is cleared before ViewDestroyed() is called, so a call that leads back
  // here returns at once.
  hidden_ = true;
  if (popup_)
    std::exchange(popup_, nullptr)->ViewDestroyed(this);
  StopObservingParent();
  view_proxy_.reset();
  NotifyAccessibilityEvent(ax::mojom::Event::kMenuEnd, true);
  if (widget_)
    widget_->Hide();
  // Deferred because Hide() can be reached from this view's own key and widget handlers, which
  // still have to return through it.
  base::SequencedTaskRunner::GetCurrentDefault()->DeleteSoon(FROM_HERE, this);
}

void AutofillPopupView::HidePopup() {
  if (popup_)
    popup_->Hide();  // Hides this view too.
  else
    Hide();
}

// The window follows popup_bounds(), while the view sits at the origin with the same size. An
// empty 0 by 0 popup at (40, 60) gives a 1 by 1 window there. The proxy is placed by
// BoundsInParentView() instead.
void AutofillPopupView::UpdateBoundsAndRedraw() {
  if (!popup_)
    return;
  gfx::Rect bounds = popup_->popup_bounds();
  // Never empty: a window has at least one pixel.
  bounds.Union(gfx::Rect(bounds.origin(), gfx::Size(1, 1)));
  if (widget_)
    widget_->SetBounds(bounds);
  SetBoundsRect(gfx::Rect(bounds.size()));
  PlaceRowViews();
  if (view_proxy_) {
    view_proxy_->SetBounds(popup_->BoundsInParentView());
    PaintOffscreen();
  }
  SchedulePaint();
}

void AutofillPopupView::RebuildRows() {
  if (!popup_)
    return;
  if (popup_->line_count() == 0) {
    popup_->Hide();
    return;
  }
  if (selected_line_ && *selected_line_ >= popup_->line_count())
    selected_line_.reset();
  CreateRowViews();
  UpdateBoundsAndRedraw();
}

void AutofillPopupView::CreateRowViews() {
  RemoveAllChildViews();
  if (!popup_)
    return;
  for (int i = 0; i < popup_->line_count(); ++i) {
    AddChildView(
        std::make_unique<AutofillPopupRowView>(this, i, popup_->value_at(i)));
  }
  PlaceRowViews();
}

void AutofillPopupView::PlaceRowViews() {
  if (!popup_)
    return;
  // The popup's lines may have changed before RebuildRows() runs, so only indexes valid in both
  // lists are used.
  const int rows = std::min(static_cast<int>(children().size()),
                            popup_->line_count());
  for (int i = 0; i < rows; ++i)
    children()[i]->SetBoundsRect(popup_->RowBounds(i));
}

views::View* AutofillPopupView::row_view(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= children().size())
    return nullptr;
  return children()[row];
}

void AutofillPopupView::GetAccessibleNodeData(
    ui::AXNodeData* node_data) const {
  views::View::GetAccessibleNodeData(node_data);
  // The popup is shown while it has its popup: the widget may not have
  // been mapped yet.
  if (popup_)
    node_data->RemoveState(ax::mojom::State::kInvisible);
}

void AutofillPopupView::OnPaint(gfx::Canvas* canvas) {
  PaintPopup(canvas);
}

// Paints from the origin for both targets, the widget's canvas and the offscreen bitmap. Later
// fills cover earlier ones: background, then border, then rows. If rows and lines differ in
// number, RebuildRows() is still due and nothing is drawn.
void AutofillPopupView::PaintPopup(gfx::Canvas* canvas) {
  if (!popup_ || static_cast<int>(children().size()) != popup_->line_count())
    return;
  const gfx::Rect bounds(popup_->popup_bounds().size());
  canvas->FillRect(bounds, colors_.background);
  // The border: 1 pixel on every side.
  const int b = AutofillPopup::kPopupBorderThickness;
  canvas->FillRect(gfx::Rect(0, 0, bounds.width(), b), colors_.border);
  canvas->FillRect(gfx::Rect(0, bounds.height() - b, bounds.width(), b),
                   colors_.border);
  canvas->FillRect(gfx::Rect(0, 0, b, bounds.height()), colors_.border);
  canvas->FillRect(gfx::Rect(bounds.width() - b, 0, b, bounds.height()),
                   colors_.border);
  // Only the rows that can be seen: a list may be far longer than the
  // screen.
  const int visible = std::min(
      popup_->line_count(), bounds.height() / AutofillPopup::kRowHeight + 1);
  // The extra one covers a row cut off at the bottom: if rows were 20 high, a popup 50 high would
  // give 50 / 20 + 1 = 3.
  for (int i = 0; i < visible; ++i)
    PaintRow(canvas, i, popup_->RowBounds(i));
}

void AutofillPopupView::PaintRow(gfx::Canvas* canvas,
                                 int row,
                                 const gfx::Rect& bounds) {
  const bool selected = selected_line_ == row;
  canvas->FillRect(bounds, selected ? colors_.selected_background
                                    : colors_.background);
  gfx::Rect text_area = bounds;
  text_area.Inset(gfx::Insets::TLBR(0, AutofillPopup::kEndPadding, 0,
                                    AutofillPopup::kEndPadding));
  if (text_area.IsEmpty())
    return;
  const bool rtl = RightToLeft();
  const std::u16string& value = popup_->value_at(row);
  // Value and label sit at opposite ends, swapped for right-to-left, and each is cut to the text
  // area's width. In an area from x 10 to 210, a value 50 wide starts at 10, or at 160 when
  // right-to-left.
  const int value_width = std::min(
      text_area.width(),
      popup_->value_font_list().GetStringSize(value).width());
  const gfx::Rect value_rect(
      rtl ? text_area.right() - value_width : text_area.x(), bounds.y(),
      value_width, bounds.height());
  canvas->DrawStringRect(value, popup_->value_font_list(),
                         selected ? colors_.selected_value_text
                                  : colors_.value_text,
                         value_rect, false);
  const std::u16string& label = popup_->label_at(row);
  if (label.empty())
    return;
  const int label_width = std::min(
      text_area.width(),
      popup_->label_font_list().GetStringSize(label).width());
  const gfx::Rect label_rect(
      rtl ? text_area.x() : text_area.right() - label_width, bounds.y(),
      label_width, bounds.height());
  canvas->DrawStringRect(label, popup_->label_font_list(),
                         selected ? colors_.selected_value_text
                                  : colors_.label_text,
                         label_rect, false);
}

void AutofillPopupView::PaintOffscreen() {
  if (!view_proxy_ || !popup_)
    return;
  const gfx::Size size = popup_->popup_bounds().size();
  if (size.IsEmpty())
    return;
  gfx::ImageSkiaRep bitmap =
      gfx::ImageSkiaRep::CreateARGB32(size.width(), size.height(), 1.0f);
  if (bitmap.is_null())
    return;
  cairo_t* cr = cairo_create(bitmap.surface());
  {
    // This scope ends the canvas before its cairo context is destroyed. The flush after that makes
    // sure the pixels are in the surface before the proxy gets the bitmap.
    gfx::Canvas canvas(cr, 1.0f);
    PaintPopup(&canvas);
  }
  cairo_destroy(cr);
  cairo_surface_flush(bitmap.surface());
  view_proxy_->SetBounds(popup_->BoundsInParentView());
  view_proxy_->SetBitmap(bitmap);
}

// An empty optional clears the selection; a line out of range is ignored and leaves the old one.
// That lets the key handler pass 0 or count - 1 unchecked: with no lines, both 0 and -1 are
// refused.
void AutofillPopupView::SelectLine(std::optional<int> line) {
  if (!popup_ || line == selected_line_)
    return;
  if (line && (*line < 0 || *line >= popup_->line_count()))
    return;
  selected_line_ = line;
  SchedulePaint();
  PaintOffscreen();
  if (line) {
    if (views::View* row = row_view(*line))
      row->NotifyAccessibilityEvent(ax::mojom::Event::kSelection, true);
  }
}

// Does not ask for popup_, since the task posted by OnMouseExited() may run after Hide() but
// before the view is deleted.
void AutofillPopupView::ClearSelectedLine() {
  if (!selected_line_)
    return;
  selected_line_.reset();
  SchedulePaint();
  PaintOffscreen();
}

bool AutofillPopupView::AcceptSelectedLine() {
  if (!popup_ || !selected_line_ || *selected_line_ >= popup_->line_count())
    return false;
  // Hide() on this view empties popup_, so both calls go through a local copy.
  AutofillPopup* popup = popup_;
  popup->AcceptSuggestion(*selected_line_);
  popup->Hide();
  return true;
}

bool AutofillPopupView::InPopup(const gfx::Point& point) const {
  // The popup's own size: the window may not have been given it yet.
  return popup_ && gfx::Rect(popup_->popup_bounds().size()).Contains(point);
}

void AutofillPopupView::AcceptLineAt(const gfx::Point& point) {
  if (!popup_)
    return;
  SelectLine(popup_->LineFromY(point.y()));
  AcceptSelectedLine();
}

void AutofillPopupView::SelectLineAt(const gfx::Point& point) {
  if (!popup_)
    return;
  if (InPopup(point))
    SelectLine(popup_->LineFromY(point.y()));
  else
    ClearSelectedLine();
}

// True means the key was used up. Up and Down wrap, and start from the far end when nothing is
// selected: with three lines, Up goes from 0 or none to 2, and Down from 2 or none to 0.
bool AutofillPopupView::OnKeyPress(ui::KeyboardCode key) {
  if (!popup_)
    return false;
  const int count = popup_->line_count();
  switch (key) {
    case ui::VKEY_TAB:
      // Takes the row and lets the page move the focus on.
      AcceptSelectedLine();
      return false;
    case ui::VKEY_RETURN:
      return AcceptSelectedLine();
    case ui::VKEY_ESCAPE:
      HidePopup();
      return true;
    case ui::VKEY_PRIOR:
      SelectLine(0);
      return true;
    case ui::VKEY_NEXT:
      SelectLine(count - 1);
      return true;
    case ui::VKEY_UP:
      SelectLine(!selected_line_ || *selected_line_ <= 0 ? count - 1
                                                          : *selected_line_ - 1);
      return true;
    case ui::VKEY_DOWN:
      SelectLine(!selected_line_ || *selected_line_ + 1 >= count
                     ? 0
                     : *selected_line_ + 1);
      return true;
    default:
      return false;
  }
}

// Taking the press is what makes the later drag and release events come to this view. The second
// press of a double click is not taken.
bool AutofillPopupView::OnMousePressed(const ui::MouseEvent& event) {
  return event.click_count() == 1;
}

bool AutofillPopupView::OnMouseDragged(const ui::MouseEvent& event) {
  SelectLineAt(event.location());
  return true;
}

void AutofillPopupView::OnMouseReleased(const ui::MouseEvent& event) {
  // The left button alone: a release that had another button down too
  // picks nothing.
  const bool only_left =
      event.changed_button_flags() == ui::EF_LEFT_MOUSE_BUTTON &&
      (event.flags() & kMouseButtons & ~ui::EF_LEFT_MOUSE_BUTTON) == 0;
  if (only_left && popup_ && InPopup(event.location()))
    AcceptLineAt(event.location());
}

void AutofillPopupView::OnMouseMoved(const ui::MouseEvent& event) {
  // A synthesized move can come without the user moving the mouse, for instance when a window
  // appears under the pointer, and must not override a keyboard selection.
  if (event.flags() & ui::EF_IS_SYNTHESIZED)
    return;
  SelectLineAt(event.location());
}

void AutofillPopupView::OnMouseExited(const ui::MouseEvent& event) {
  // Later: the pointer may only be moving from one row to the next.
  base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&AutofillPopupView::ClearSelectedLine,
                                weak_factory_.GetWeakPtr()));
}

bool AutofillPopupView::AcceleratorPressed(const ui::Accelerator& accelerator) {
  // Only the plain keys count: Shift+Enter, for example, is reported as not handled.
  if (accelerator.modifiers() != 0)
    return false;
  if (accelerator.key_code() == ui::VKEY_ESCAPE) {
    HidePopup();
    return true;
  }
  if (accelerator.key_code() == ui::VKEY_RETURN)
    return AcceptSelectedLine();
  return false;
}

views::View* AutofillPopupView::GetContentsView() {
  return this;
}

bool AutofillPopupView::CanActivate() const {
  return false;
}

// Both the parent and the popup's own widget are observed; without the comparison, the SetBounds()
// in UpdateBoundsAndRedraw() could close the popup.
void AutofillPopupView::OnWidgetBoundsChanged(views::Widget* widget,
                                              const gfx::Rect& new_bounds) {
  // The window moved or was resized: the field is somewhere else now.
  if (widget == parent_widget_)
    HidePopup();
}

void AutofillPopupView::OnWidgetActivationChanged(views::Widget* widget,
                                                  bool active) {
  // The focus went to another window.
  if (widget == parent_widget_ && !active)
    HidePopup();
}

void AutofillPopupView::OnWidgetDestroying(views::Widget* widget) {
  if (widget == parent_widget_) {
    StopObservingParent();
    // Cleared before hiding, because the destructor runs later, when the parent may be gone, and
    // calls StopObservingParent() again.
    parent_widget_ = nullptr;
    HidePopup();
  }
}

}  // namespace kestrune
