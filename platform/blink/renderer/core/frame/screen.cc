/*
 * Answers a window's questions about its display and visual viewport. Display numbers come from
 * one shared ScreenInfo, which Screen reads anew at each call, using the window's outer size where
 * a dimension is zero. Screen and VisualViewport are made on first request and kept as attachments
 * of the window. Each holds a raw pointer back to it, which the callback handed over with the
 * attachment clears; getters that need the window test that pointer and otherwise return fixed
 * values.
 */
#include "blink/renderer/core/frame/screen.h"

#include <cstdlib>
#include <vector>

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "blink/renderer/core/frame/local_dom_window.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

namespace {
// Just the addresses of these two serve, as keys for the window's attachments; that their values
// are equal does not matter.
const char kScreenKey = 0;
const char kVisualViewportKey = 0;
}  // namespace

ScreenInfo& ScreenInfo::Get() {
  static ScreenInfo info;
  return info;
}

bool ScreenInfo::Parse(const std::string& text, ScreenInfo* out) {
  // Empty pieces are kept, so a text with a blank field still counts nine parts and then fails in
  // StringToInt instead of shifting its neighbours.
  std::vector<std::string> parts = base::SplitString(
      text, ",", base::TRIM_WHITESPACE, base::SPLIT_WANT_ALL);
  if (parts.size() != 9) return false;
  int v[9];
  for (size_t i = 0; i < 9; ++i) {
    if (!base::StringToInt(parts[i], &v[i]) || std::abs(v[i]) > 1000000)
      return false;
  }
  // Positions may be negative, but the size must be above zero. An available size of zero passes
  // and makes availWidth() and availHeight() use the full size, as with
  // "0,0,1920,1080,0,0,0,0,24".
  if (v[2] <= 0 || v[3] <= 0 || v[6] < 0 || v[7] < 0 || v[8] <= 0 ||
      v[8] > 64)
    return false;
  *out = ScreenInfo{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
  return true;
}

scoped_refptr<ScreenOrientation> ScreenOrientation::Create() {
  return scoped_refptr<ScreenOrientation>(new ScreenOrientation());
}

// A square display counts as landscape, and so does a record still at its defaults, since 0 > 0 is
// false.
std::string ScreenOrientation::type() const {
  const ScreenInfo& info = ScreenInfo::Get();
  return info.height > info.width ? "portrait-primary" : "landscape-primary";
}

uint16_t ScreenOrientation::angle() const { return 0; }

Screen::Screen(LocalDOMWindow& window) : window_(&window) {}
Screen::~Screen() = default;

Screen* Screen::From(LocalDOMWindow& window) {
  if (auto* existing = static_cast<Screen*>(window.GetAttachment(&kScreenKey)))
    return existing;
  scoped_refptr<Screen> screen(new Screen(window));
  // Taken before the move, which leaves `screen` empty; the window's attachment then holds the
  // reference.
  Screen* raw = screen.get();
  window.SetAttachment(&kScreenKey, std::move(screen),
                       [raw] { raw->window_ = nullptr; });
  return raw;
}

void Screen::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  visitor.Trace(orientation_.get());
}

int32_t Screen::width() const {
  if (ScreenInfo::Get().width > 0) return ScreenInfo::Get().width;
  return window_ ? window_->outerWidth() : 0;
}

int32_t Screen::height() const {
  if (ScreenInfo::Get().height > 0) return ScreenInfo::Get().height;
  return window_ ? window_->outerHeight() : 0;
}

// Falls back to width(), which has a fallback of its own, so with no display record this ends at
// the window's outer width.
int32_t Screen::availWidth() const {
  return ScreenInfo::Get().avail_width > 0 ? ScreenInfo::Get().avail_width
                                           : width();
}

int32_t Screen::availHeight() const {
  return ScreenInfo::Get().avail_height > 0 ? ScreenInfo::Get().avail_height
                                            : height();
}

int32_t Screen::availLeft() const { return ScreenInfo::Get().avail_x; }
int32_t Screen::availTop() const { return ScreenInfo::Get().avail_y; }

ScreenOrientation* Screen::orientation() {
  if (!orientation_) orientation_ = ScreenOrientation::Create();
  return orientation_.get();
}

VisualViewport::VisualViewport(LocalDOMWindow& window) : window_(&window) {}
VisualViewport::~VisualViewport() = default;

VisualViewport* VisualViewport::From(LocalDOMWindow& window) {
  if (auto* existing = static_cast<VisualViewport*>(
          window.GetAttachment(&kVisualViewportKey)))
    return existing;
  scoped_refptr<VisualViewport> viewport(new VisualViewport(window));
  VisualViewport* raw = viewport.get();
  window.SetAttachment(&kVisualViewportKey, std::move(viewport),
                       [raw] { raw->window_ = nullptr; });
  return raw;
}

namespace {

// The page scale shows on the main frame's visual viewport; a child
// frame's is unscaled.
const PageScale* ZoomOf(const LocalDOMWindow* window) {
  // Null once the window is cleared or has no frame; the getters below then report offset 0 and
  // scale 1.
  return window && window->frame() ? &window->frame()->page_scale() : nullptr;
}

}  // namespace

double VisualViewport::offsetLeft() const {
  const PageScale* zoom = ZoomOf(window_);
  return zoom ? zoom->offset_x() : 0;
}
double VisualViewport::offsetTop() const {
  const PageScale* zoom = ZoomOf(window_);
  return zoom ? zoom->offset_y() : 0;
}
double VisualViewport::scale() const {
  const PageScale* zoom = ZoomOf(window_);
  return zoom ? zoom->scale() : 1;
}
// The document's scroll plus the shift within the layout viewport: scrolled to 300 with an offset
// of 50, this is 350.
double VisualViewport::pageLeft() const {
  return window_ ? window_->scrollX() + offsetLeft() : 0;
}
double VisualViewport::pageTop() const {
  return window_ ? window_->scrollY() + offsetTop() : 0;
}
// Magnifying shows less of the page: at scale 2, an inner width of 800 gives 400.
double VisualViewport::width() const {
  return window_ ? window_->innerWidth() / scale() : 0;
}
double VisualViewport::height() const {
  return window_ ? window_->innerHeight() / scale() : 0;
}

}  // namespace blink
