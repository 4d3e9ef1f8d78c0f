/*
 * Places and feeds the suggestion popup of a text field. CreateView() ties it to a parent view and
 * makes the drawing view, then SetItems() supplies the rows and works out the final bounds from
 * them. While shown, it observes the parent view, following its bounds and hiding when it is
 * deleted. Taking a row sends its value to the frame, looked up by id at that moment.
 */
#include "shell/browser/ui/autofill_popup.h"

#include <algorithm>
#include <utility>

#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "content/public/browser/render_frame_host.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "shell/browser/ui/views/autofill_popup_view.h"
#include "shell/common/api/api.mojom.h"
#include <gtk/gtk.h>
#include "ui/gfx/geometry/saturated_math.h"
#include "ui/views/view.h"

namespace kestrune {

namespace {

// label_at() returns a reference, so the empty label has to outlive the call.
const std::u16string& EmptyLabel() {
  static const std::u16string empty;
  return empty;
}

}  // namespace

AutofillPopup::AutofillPopup()
    : smaller_font_list_(gfx::FontList().DeriveWithSizeDelta(-1)),
      bold_font_list_(gfx::FontList().DeriveWithWeight(700)) {}

AutofillPopup::~AutofillPopup() {
  Hide();
}

void AutofillPopup::CreateView(content::GlobalRenderFrameHostId frame,
                               OsrRenderWidgetHostView* offscreen_view,
                               views::View* parent,
                               const gfx::RectF& bounds) {
  // Ends an earlier popup first, which also removes this observer from the old parent before the
  // new one is observed.
  Hide();
  frame_id_ = frame;
  element_bounds_ = gfx::ToEnclosingRect(bounds);
  // Provisional bounds, straight under the field and of its size; SetItems() replaces them once
  // the rows are known.
  gfx::Point origin(element_bounds_.x(), element_bounds_.bottom());
  views::View::ConvertPointToScreen(parent, &origin);
  popup_bounds_ = gfx::Rect(origin, element_bounds_.size());
  parent_view_ = parent;
  parent_view_->AddObserver(this);
  view_ = new AutofillPopupView(this, parent->GetWidget(), offscreen_view);
  view_->Show();
  // A window that is not shown shows no popup either; one kept anyway
  // would take the page's arrow keys with nothing on the screen.
  if (view_ && !view_->popup_widget())
    Hide();
}

void AutofillPopup::SetItems(std::vector<std::u16string> values,
                             std::vector<std::u16string> labels) {
  // The rows come first because the bounds depend on them, and the bounds come before the rebuild
  // because RowBounds() takes its width from them.
  values_ = std::move(values);
  labels_ = std::move(labels);
  UpdatePopupBounds();
  if (view_)
    view_->RebuildRows();
  // Tested again, since a Hide() during the rebuild would have cleared view_.
  if (view_)
    view_->UpdateBoundsAndRedraw();
}

void AutofillPopup::Hide() {
  if (parent_view_) {
    parent_view_->RemoveObserver(this);
    parent_view_ = nullptr;
  }
  // view_ is cleared before the view is told to hide, so a ViewDestroyed() call coming back from
  // it finds no match and returns.
  if (AutofillPopupView* view = std::exchange(view_, nullptr))
    view->Hide();
}

void AutofillPopup::ViewDestroyed(AutofillPopupView* view) {
  // A view that has already been replaced must not close its successor.
  if (view_ != view)
    return;
  view_ = nullptr;
  Hide();
}

const std::u16string& AutofillPopup::label_at(int i) const {
  return i >= 0 && static_cast<size_t>(i) < labels_.size() ? labels_[i]
                                                            : EmptyLabel();
}

int AutofillPopup::PreferredWidth() const {
  int width = element_bounds_.width();
  for (int i = 0; i < line_count(); ++i) {
    // A value 60 wide with a label 40 wide needs 60 + 10 + 40 + 23 = 133; without a label it needs
    // 70. The field's own width is the minimum.
    int row = gfx::SaturatedAdd(
        bold_font_list_.GetStringSize(values_[i]).width(), 10);
    if (!label_at(i).empty()) {
      row = gfx::SaturatedAdd(
          row, gfx::SaturatedAdd(
                   smaller_font_list_.GetStringSize(label_at(i)).width(), 23));
    }
    width = std::max(width, row);
  }
  return width;
}

// static
gfx::Rect AutofillPopup::PlacePopup(const gfx::Rect& element,
                                    const gfx::Rect& area,
                                    const gfx::Size& preferred,
                                    bool right_to_left) {
  const int l = area.x(), t = area.y(), r = area.right(), b = area.bottom();
  // Edges are clamped into the area first, so a field lying outside it counts as sitting on the
  // nearest edge and no room comes out negative.
  const int left_edge = std::clamp(element.x(), l, r);
  const int right_edge = std::clamp(element.right(), l, r);
  const int room_right = gfx::SaturatedSub(r, left_edge);
  const int room_left = gfx::SaturatedSub(right_edge, l);
  const int width =
      std::max(0, std::min(preferred.width(), std::max(room_right, room_left)));
  // Left to right, the popup aligns with the field's right edge only if it does not fit to the
  // right and the left has more room. Right to left, that alignment is preferred, and given up
  // only when the left is both too narrow and the smaller side.
  const bool grow_left = right_to_left
                             ? room_left >= width || room_left >= room_right
                             : room_right < width && room_right < room_left;
  const int x = grow_left ? gfx::SaturatedSub(right_edge, width) : left_edge;

  const int height = std::max(0, preferred.height());
  const int top = std::clamp(element.y(), t, b);
  const int bottom_edge = std::clamp(element.bottom(), t, b);
  const int room_below = gfx::SaturatedSub(b, bottom_edge);
  const int room_above = gfx::SaturatedSub(top, t);
  gfx::Rect popup(x, top, width, height);
  // With equal room the popup goes below. A field at y 560, 24 high, in an area 600 high leaves 16
  // below and 560 above, so a popup 74 high is moved up to y 486.
  if (room_below < height && room_below < room_above)
    popup.AdjustToFit(gfx::Rect(x, t, width, room_above));
  else
    popup.AdjustToFit(gfx::Rect(x, bottom_edge, width, room_below));
  return popup;
}

void AutofillPopup::UpdatePopupBounds() {
  if (!parent_view_)
    return;
  gfx::Point origin = element_bounds_.origin();
  views::View::ConvertPointToScreen(parent_view_, &origin);
  const gfx::Rect element(origin, element_bounds_.size());
  // Three rows give 24 * 3 + 2 = 74. The cap on the row count keeps the multiplication within an
  // int.
  const int height = gfx::SaturatedAdd(
      kRowHeight * std::min(line_count(), 1 << 20), 2 * kPopupBorderThickness);
  popup_bounds_ = PlacePopup(element, parent_view_->GetBoundsInScreen(),
                             gfx::Size(PreferredWidth(), height),
                             gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL);
}

gfx::Rect AutofillPopup::RowBounds(int row) const {
  return gfx::Rect(kPopupBorderThickness,
                   kPopupBorderThickness + kRowHeight * row,
                   std::max(0, popup_bounds_.width() - 2 * kPopupBorderThickness),
                   kRowHeight);
}

int AutofillPopup::LineFromY(int y) const {
  if (values_.empty())
    return -1;
  // Rows end at 1 + 24 (i + 1); past the last one counts as the last.
  const int last = line_count() - 1;
  // Covers negative positions too. Further down, y 49 gives 47 / 24 = 1 and y 50 gives 48 / 24 =
  // 2.
  if (y <= kRowHeight + kPopupBorderThickness)
    return 0;
  const int row = (y - kPopupBorderThickness - 1) / kRowHeight;
  return std::min(row, last);
}

gfx::Rect AutofillPopup::BoundsInParentView() const {
  gfx::Point origin = popup_bounds_.origin();
  if (parent_view_)
    views::View::ConvertPointFromScreen(parent_view_, &origin);
  return gfx::Rect(origin, popup_bounds_.size());
}

void AutofillPopup::AcceptSuggestion(int index) {
  if (index < 0 || index >= line_count())
    return;
  // The frame may have gone since the popup opened; the suggestion is then dropped.
  content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id_);
  if (!frame || !frame->IsRenderFrameLive())
    return;
  // One remote per accepted suggestion.
  mojo::AssociatedRemote<mojom::KestruneAutofillAgent> agent;
  frame->GetRemoteAssociatedInterfaces()->GetInterface(&agent);
  agent->AcceptDataListSuggestion(values_[index]);
}

bool AutofillPopup::OnKeyPress(ui::KeyboardCode key) {
  return view_ && view_->OnKeyPress(key);
}

void AutofillPopup::OnViewBoundsChanged(views::View* observed_view) {
  UpdatePopupBounds();
  if (view_)
    view_->UpdateBoundsAndRedraw();
}

void AutofillPopup::OnViewIsDeleting(views::View* observed_view) {
  Hide();
}

}  // namespace kestrune
