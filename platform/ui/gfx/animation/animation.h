#ifndef UI_GFX_ANIMATION_ANIMATION_H_
#define UI_GFX_ANIMATION_ANIMATION_H_

namespace gfx {

// The desktop's animation preferences, as animations of the interface
// (and pages' reduced-motion queries) follow them. UI thread only.
class Animation {
 public:
  Animation() = delete;

  // Whether the desktop lets rich animations run: its own setting where
  // there is a desktop to ask, else true.
  static bool ShouldRenderRichAnimation();
  static bool ScrollAnimationsEnabledBySystem();
  // True with "force-prefers-reduced-motion" on the command line; else the
  // opposite of the desktop's animation setting (false without a desktop),
  // worked out on the first call once there is a desktop to ask and kept
  // until UpdatePrefersReducedMotion.
  static bool PrefersReducedMotion();
  // Works the kept answer out again; the desktop integration calls it when
  // the animation setting changes.
  static void UpdatePrefersReducedMotion();
};

}  // namespace gfx

#endif  // UI_GFX_ANIMATION_ANIMATION_H_
