/*
 * Carries pictures from a native view to an observer and mouse input back to that view. SetBitmap
 * copies a picture that fits the bounds and then announces it, so bounds and observer must be set
 * first. OnEvent calls the view's mouse handlers directly by event type. One observer at a time is
 * told when the proxy leaves it, by replacement or destruction.
 */
#include "shell/browser/osr/osr_view_proxy.h"

#include <string.h>

#include "ui/events/event.h"
#include "ui/views/view.h"

namespace kestrune {

OsrViewProxy::OsrViewProxy(views::View* view) : view_(view) {}

OsrViewProxy::~OsrViewProxy() {
  if (observer_)
    observer_->OnProxyDestroyed(this);
}

// Passing null also tells the old observer; setting the same one again tells nobody.
void OsrViewProxy::SetObserver(OsrViewProxyObserver* observer) {
  if (observer_ && observer_ != observer)
    observer_->OnProxyDestroyed(this);
  observer_ = observer;
}

void OsrViewProxy::RemoveObserver() {
  observer_ = nullptr;
}

void OsrViewProxy::SetBitmap(const gfx::ImageSkiaRep& bitmap) {
  if (bitmap.is_null() || !observer_ ||
      bitmap.pixel_width() != bounds_.width() ||
      bitmap.pixel_height() != bounds_.height()) {
    return;
  }
  // The owner may draw into its bitmap again: keep a copy.
  gfx::ImageSkiaRep copy = gfx::ImageSkiaRep::CreateARGB32(
      bitmap.pixel_width(), bitmap.pixel_height(), 1.0f);
  if (copy.is_null())
    return;
  const uint8_t* from = bitmap.pixels();
  uint8_t* to = copy.pixels();
  // Copied row by row because the two images may pad their rows differently; only the pixels, four
  // bytes each, are taken.
  const size_t row = static_cast<size_t>(bitmap.pixel_width()) * 4;
  for (int y = 0; y < bitmap.pixel_height(); ++y) {
    memcpy(to + static_cast<size_t>(y) * copy.row_bytes(),
           from + static_cast<size_t>(y) * bitmap.row_bytes(), row);
  }
  cairo_surface_mark_dirty(copy.surface());
  // Stored before the call below, so an observer that reads GetBitmap() in its handler gets the
  // new picture.
  bitmap_ = std::move(copy);
  observer_->OnProxyPainted(bounds_);
}

void OsrViewProxy::OnEvent(ui::Event* event) {
  if (!view_ || !event || !event->IsMouseEvent())
    return;
  auto* mouse = static_cast<ui::MouseEvent*>(event);
  switch (event->type()) {
    case ui::EventType::kMousePressed:
      view_->OnMousePressed(*mouse);
      break;
    case ui::EventType::kMouseReleased:
      view_->OnMouseReleased(*mouse);
      break;
    case ui::EventType::kMouseMoved:
      view_->OnMouseMoved(*mouse);
      break;
    case ui::EventType::kMouseDragged:
      view_->OnMouseDragged(*mouse);
      break;
    case ui::EventType::kMouseEntered:
      view_->OnMouseEntered(*mouse);
      break;
    case ui::EventType::kMouseExited:
      view_->OnMouseExited(*mouse);
      break;
    case ui::EventType::kMouseWheel:
      view_->OnMouseWheel(*static_cast<ui::MouseWheelEvent*>(mouse));
      break;
    default:
      break;
  }
}

}  // namespace kestrune
