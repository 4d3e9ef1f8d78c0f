#ifndef BLINK_PUBLIC_COMMON_WIDGET_DEVICE_EMULATION_PARAMS_H_
#define BLINK_PUBLIC_COMMON_WIDGET_DEVICE_EMULATION_PARAMS_H_

#include <optional>

#include "ui/gfx/geometry/point.h"
#include "ui/gfx/geometry/size.h"

namespace blink {

namespace mojom {

enum class EmulatedScreenType {
  kDesktop = 0,
  kMobile = 1,
};

}  // namespace mojom

// How a page's screen and view are emulated.
struct DeviceEmulationParams {
  mojom::EmulatedScreenType screen_type = mojom::EmulatedScreenType::kDesktop;
  gfx::Size screen_size;
  std::optional<gfx::Point> view_position;
  float device_scale_factor = 0;
  gfx::Size view_size;
  float scale = 1;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_WIDGET_DEVICE_EMULATION_PARAMS_H_
