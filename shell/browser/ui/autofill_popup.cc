#include "shell/browser/ui/autofill_popup.h"

#include <algorithm>
#include <utility>

#include "base/strings/utf_string_conversions.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "content/public/browser/render_frame_host.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "shell/common/api/api.mojom.h"

namespace kestrune {

namespace {

int TextWidth(GtkWidget* widget, const std::u16string& text, bool bold) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
  const std::string utf8 = base::UTF16ToUTF8(text);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, bold ? pango_attr_weight_new(PANGO_WEIGHT_BOLD)
                                     : pango_attr_scale_new(PANGO_SCALE_SMALL));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  return width;
}

void DrawText(GtkWidget* widget, cairo_t* cr, const std::u16string& text, bool bold,
              double x, double row_y, double r, double g, double b, bool right_align,
              double right) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
  const std::string utf8 = base::UTF16ToUTF8(text);
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  pango_attr_list_insert(attrs, bold ? pango_attr_weight_new(PANGO_WEIGHT_BOLD)
                                     : pango_attr_scale_new(PANGO_SCALE_SMALL));
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  cairo_set_source_rgb(cr, r, g, b);
  cairo_move_to(cr, right_align ? right - width : x,
                row_y + (AutofillPopup::kRowHeight - height) / 2.0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
}

}  // namespace

AutofillPopup::AutofillPopup() = default;

AutofillPopup::~AutofillPopup() {
  Hide();
  if (window_) gtk_widget_destroy(window_);
}

// static
gfx::Rect AutofillPopup::PlaceBounds(const gfx::Rect& element, const gfx::Rect& area,
                                     int preferred_width, int preferred_height,
                                     bool right_to_left) {
  const int l = area.x(), t = area.y(), r = area.right(), b = area.bottom();
  const int left = std::clamp(element.x(), l, r);
  const int right = std::clamp(element.right(), l, r);
  const int room_right = r - left;
  const int room_left = right - l;
  const int width = std::max(0, std::min(preferred_width, std::max(room_right, room_left)));
  const bool grow_left = right_to_left
                             ? (room_left >= width || room_left >= room_right)
                             : (room_right < width && room_right < room_left);
  const int x = grow_left ? right - width : left;
  const int top = std::clamp(element.y(), t, b);
  const int bottom = std::clamp(element.bottom(), t, b);
  const int room_below = b - bottom;
  const int room_above = top - t;
  // Above the field only when there is less room below than needed and
  // more room above; shrunk to the room either way.
  if (room_below < preferred_height && room_below < room_above) {
    const int height = std::min(preferred_height, room_above);
    return gfx::Rect(x, top - height, width, height);
  }
  return gfx::Rect(x, bottom, width, std::min(preferred_height, room_below));
}

int AutofillPopup::PreferredWidth() const {
  int width = element_.width();
  for (size_t i = 0; i < values_.size(); ++i) {
    int row = TextWidth(window_, values_[i], true) + 10;
    if (i < labels_.size() && !labels_[i].empty())
      row += TextWidth(window_, labels_[i], false) + 23;
    width = std::max(width, row);
  }
  return width;
}

void AutofillPopup::Show(content::RenderFrameHost* frame, GtkWindow* parent,
                         const gfx::Rect& content, const gfx::Rect& element,
                         std::vector<std::u16string> values,
                         std::vector<std::u16string> labels) {
  // An empty list shows nothing.
  if (values.empty() || !parent) {
    Hide();
    return;
  }
  frame_id_ = frame->GetGlobalId();
  values_ = std::move(values);
  labels_ = std::move(labels);
  labels_.resize(values_.size());
  element_ = element;
  selected_ = -1;
  if (!window_) {
    window_ = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_type_hint(GTK_WINDOW(window_), GDK_WINDOW_TYPE_HINT_COMBO);
    // The window paints itself: its rows are all it shows.
    gtk_widget_set_app_paintable(window_, TRUE);
    gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                       GDK_POINTER_MOTION_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(window_, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(window_, "button-release-event", G_CALLBACK(OnButtonRelease), this);
    g_signal_connect(window_, "motion-notify-event", G_CALLBACK(OnMotion), this);
  }
  gtk_window_set_transient_for(GTK_WINDOW(window_), parent);
  gfx::Rect on_screen(content.x() + element.x(), content.y() + element.y(),
                      element.width(), element.height());
  const int height = kRowHeight * static_cast<int>(values_.size()) + 2 * kBorder;
  popup_bounds_ = PlaceBounds(on_screen, content, PreferredWidth(), height,
                              gtk_widget_get_default_direction() == GTK_TEXT_DIR_RTL);
  popup_bounds_.set_width(std::max(1, popup_bounds_.width()));
  popup_bounds_.set_height(std::max(1, popup_bounds_.height()));
  gtk_window_move(GTK_WINDOW(window_), popup_bounds_.x(), popup_bounds_.y());
  gtk_window_resize(GTK_WINDOW(window_), popup_bounds_.width(), popup_bounds_.height());
  gtk_widget_show_all(window_);
  shown_ = true;
  Repaint();
}

// Painted at once, not in the frame clock's turn: an override-redirect
// window waits on no window manager, and its clock may never tick again.
void AutofillPopup::Repaint() {
  if (!shown_) return;
  GdkWindow* gdk_window = gtk_widget_get_window(window_);
  if (!gdk_window) return;
  const cairo_rectangle_int_t rect = {0, 0, popup_bounds_.width(), popup_bounds_.height()};
  cairo_region_t* region = cairo_region_create_rectangle(&rect);
  GdkDrawingContext* context = gdk_window_begin_draw_frame(gdk_window, region);
  OnDraw(window_, gdk_drawing_context_get_cairo_context(context), this);
  gdk_window_end_draw_frame(gdk_window, context);
  cairo_region_destroy(region);
}

void AutofillPopup::Hide() {
  if (!shown_) return;
  // The window stays for the next list; hidden it shows nothing.
  gtk_widget_hide(window_);
  shown_ = false;
  selected_ = -1;
}

void AutofillPopup::SelectLine(int line) {
  if (line == selected_ || line >= static_cast<int>(values_.size())) return;
  selected_ = line;
  Repaint();
}

int AutofillPopup::LineFromY(int y) const {
  if (values_.empty()) return -1;
  for (size_t i = 0; i < values_.size(); ++i) {
    if (kRowHeight + kBorder + kRowHeight * static_cast<int>(i) >= y)
      return static_cast<int>(i);
  }
  return static_cast<int>(values_.size()) - 1;
}

void AutofillPopup::AcceptSelected() {
  if (selected_ < 0 || selected_ >= static_cast<int>(values_.size())) return;
  const std::u16string value = values_[selected_];
  if (content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id_)) {
    // One remote per accepted suggestion.
    mojo::AssociatedRemote<mojom::KestruneAutofillAgent> agent;
    frame->GetRemoteAssociatedInterfaces()->GetInterface(&agent);
    agent->AcceptDataListSuggestion(value);
  }
  Hide();
}

bool AutofillPopup::OnKeyPress(guint keyval) {
  if (!shown_) return false;
  const int count = static_cast<int>(values_.size());
  switch (keyval) {
    case GDK_KEY_Tab:
      AcceptSelected();
      return false;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: {
      const bool accepted = selected_ >= 0 && selected_ < count;
      AcceptSelected();
      return accepted;
    }
    case GDK_KEY_Escape:
      Hide();
      return true;
    case GDK_KEY_Page_Up:
      SelectLine(0);
      return true;
    case GDK_KEY_Page_Down:
      SelectLine(count - 1);
      return true;
    case GDK_KEY_Up:
      SelectLine(selected_ <= 0 ? count - 1 : selected_ - 1);
      return true;
    case GDK_KEY_Down:
      SelectLine(selected_ < 0 || selected_ + 1 >= count ? 0 : selected_ + 1);
      return true;
    default:
      return false;
  }
}

// static
gboolean AutofillPopup::OnDraw(GtkWidget* widget, cairo_t* cr, AutofillPopup* self) {
  const int width = self->popup_bounds_.width();
  const int height = self->popup_bounds_.height();
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  const bool rtl = gtk_widget_get_direction(widget) == GTK_TEXT_DIR_RTL;
  for (size_t i = 0; i < self->values_.size(); ++i) {
    const double y = kBorder + kRowHeight * static_cast<double>(i);
    if (static_cast<int>(i) == self->selected_) {
      cairo_set_source_rgb(cr, 0.82, 0.89, 0.98);
      cairo_rectangle(cr, kBorder, y, width - 2 * kBorder, kRowHeight);
      cairo_fill(cr);
    }
    const double left = kBorder + kTextPadding;
    const double right = width - kBorder - kTextPadding;
    DrawText(widget, cr, self->values_[i], true, left, y, 0.1, 0.1, 0.1, rtl, right);
    if (!self->labels_[i].empty())
      DrawText(widget, cr, self->labels_[i], false, left, y, 0.4, 0.4, 0.4, !rtl, right);
  }
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
  cairo_stroke(cr);
  return TRUE;
}

// static
gboolean AutofillPopup::OnButtonRelease(GtkWidget* widget, GdkEventButton* event,
                                        AutofillPopup* self) {
  if (event->button != 1) return FALSE;
  self->SelectLine(self->LineFromY(static_cast<int>(event->y)));
  self->AcceptSelected();
  return TRUE;
}

// static
gboolean AutofillPopup::OnMotion(GtkWidget* widget, GdkEventMotion* event,
                                 AutofillPopup* self) {
  self->SelectLine(self->LineFromY(static_cast<int>(event->y)));
  return FALSE;
}

}  // namespace kestrune
