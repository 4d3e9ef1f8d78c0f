#ifndef BLINK_RENDERER_CORE_FRAME_SCREEN_H_
#define BLINK_RENDERER_CORE_FRAME_SCREEN_H_

#include <cstdint>
#include <string>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class LocalDOMWindow;

// The display the renderer's pages show on, as the browser told it at
// start (the primary display; CSS pixels).
struct ScreenInfo {
  int x = 0, y = 0, width = 0, height = 0;
  int avail_x = 0, avail_y = 0, avail_width = 0, avail_height = 0;
  int color_depth = 24;

  static ScreenInfo& Get();
  // "x,y,w,h,ax,ay,aw,ah,depth"; false (leaving the info as it was) when
  // the text is not nine integers of sane sizes.
  static bool Parse(const std::string& text, ScreenInfo* out);
};

class ScreenOrientation final : public EventTarget {
 public:
  static scoped_refptr<ScreenOrientation> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  std::string type() const;
  uint16_t angle() const;

 private:
  ScreenOrientation() = default;
  ~ScreenOrientation() override = default;
};

// window.screen. Without display information (a page in a test, a
// display that reports nothing) it is the size of the viewport.
class Screen final : public EventTarget {
 public:
  static Screen* From(LocalDOMWindow& window);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  int32_t width() const;
  int32_t height() const;
  int32_t availWidth() const;
  int32_t availHeight() const;
  int32_t availLeft() const;
  int32_t availTop() const;
  uint32_t colorDepth() const { return ScreenInfo::Get().color_depth; }
  uint32_t pixelDepth() const { return colorDepth(); }
  bool isExtended() const { return false; }
  ScreenOrientation* orientation();

 private:
  explicit Screen(LocalDOMWindow& window);
  ~Screen() override;
  LocalDOMWindow* window_;
  scoped_refptr<ScreenOrientation> orientation_;
};

// window.visualViewport: the part of the layout viewport the page's
// visual zoom shows (all of it unzoomed), its events those of the
// window's resize and scroll.
class VisualViewport final : public EventTarget {
 public:
  static VisualViewport* From(LocalDOMWindow& window);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  double offsetLeft() const;
  double offsetTop() const;
  double pageLeft() const;
  double pageTop() const;
  double width() const;
  double height() const;
  double scale() const;

 private:
  explicit VisualViewport(LocalDOMWindow& window);
  ~VisualViewport() override;
  LocalDOMWindow* window_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_SCREEN_H_
