#ifndef UI_BASE_UI_BASE_SWITCHES_H_
#define UI_BASE_UI_BASE_SWITCHES_H_

namespace switches {

// Reports that the user prefers reduced motion, whatever the desktop says.
inline constexpr char kForcePrefersReducedMotion[] =
    "force-prefers-reduced-motion";

}  // namespace switches

#endif  // UI_BASE_UI_BASE_SWITCHES_H_
