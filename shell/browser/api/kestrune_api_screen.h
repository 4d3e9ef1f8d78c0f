#ifndef SHELL_BROWSER_API_KESTRUNE_API_SCREEN_H_
#define SHELL_BROWSER_API_KESTRUNE_API_SCREEN_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "base/memory/weak_ptr.h"
#include "gin/handle.h"
#include "gin/wrappable.h"
#include "shell/common/gin_helper/event_emitter.h"
#include "ui/display/display_observer.h"
#include "ui/display/screen.h"
#include "v8.h"

namespace gin_helper {
class ErrorThrower;
}

namespace kestrune::api {

// The native half of the `screen` module (binding "kestrune_browser_screen"):
// the desktop's displays and the cursor, and "display-added",
// "display-removed" and "display-metrics-changed" events, each emitted from
// a task of its own once the platform has finished telling of a change.
class Screen : public gin::Wrappable<Screen>,
               public gin_helper::EventEmitterMixin<Screen>,
               public display::DisplayObserver {
 public:
  static gin::WrapperInfo kWrapperInfo;

  // Throws (and gives an empty handle) before the application is ready.
  static gin::Handle<Screen> Create(gin_helper::ErrorThrower error_thrower);

  // The names of the changed-metric bits the module reports ("bounds",
  // "workArea", "scaleFactor", "rotation"), in that order; other bits are
  // left out.
  static std::vector<std::string> MetricsToNames(uint32_t changed_metrics);

  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // gin::Wrappable:
  gin::ObjectTemplateBuilder GetObjectTemplateBuilder(
      v8::Isolate* isolate) override;
  const char* GetTypeName() override;

  // display::DisplayObserver:
  void OnDisplayAdded(const display::Display& new_display) override;
  void OnDisplayRemoved(const display::Display& old_display) override;
  void OnDisplayMetricsChanged(const display::Display& display,
                               uint32_t changed_metrics) override;

 private:
  Screen(v8::Isolate* isolate, display::Screen* screen);
  ~Screen() override;

  v8::Local<v8::Value> GetCursorScreenPoint(v8::Isolate* isolate);
  display::Display GetPrimaryDisplay();
  std::vector<display::Display> GetAllDisplays();
  display::Display GetDisplayNearestPoint(const gfx::Point& point);
  display::Display GetDisplayMatching(const gfx::Rect& rect);

  void EmitDisplayEvent(const std::string& name,
                        const display::Display& display);
  void EmitMetricsChanged(const display::Display& display,
                          const std::vector<std::string>& names);

  v8::Isolate* const isolate_;
  display::Screen* const screen_;
  base::WeakPtrFactory<Screen> weak_factory_{this};
};

}  // namespace kestrune::api

#endif  // SHELL_BROWSER_API_KESTRUNE_API_SCREEN_H_
