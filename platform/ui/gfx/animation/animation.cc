#include "ui/gfx/animation/animation.h"

#include <optional>

#include "base/command_line.h"
#include "ui/base/ui_base_switches.h"
#include "ui/views/linux_ui/linux_ui.h"

namespace gfx {

namespace {

std::optional<bool> g_prefers_reduced_motion;

// Before the desktop toolkit starts there is nothing to ask, and nothing
// would tell the kept answer that it has become out of date: no answer is
// kept then.
std::optional<bool> DesktopReducesMotion() {
  ui::LinuxUi* linux_ui = ui::LinuxUi::instance();
  if (!linux_ui)
    return std::nullopt;
  return !linux_ui->AnimationsEnabled();
}

}  // namespace

// static
bool Animation::ShouldRenderRichAnimation() {
  ui::LinuxUi* linux_ui = ui::LinuxUi::instance();
  return linux_ui ? linux_ui->AnimationsEnabled() : true;
}

// static
bool Animation::ScrollAnimationsEnabledBySystem() {
  return ShouldRenderRichAnimation();
}

// static
bool Animation::PrefersReducedMotion() {
  if (base::CommandLine::InitializedForCurrentProcess() &&
      base::CommandLine::ForCurrentProcess()->HasSwitch(
          switches::kForcePrefersReducedMotion)) {
    return true;
  }
  if (!g_prefers_reduced_motion)
    g_prefers_reduced_motion = DesktopReducesMotion();
  return g_prefers_reduced_motion.value_or(false);
}

// static
void Animation::UpdatePrefersReducedMotion() {
  g_prefers_reduced_motion = DesktopReducesMotion();
}

}  // namespace gfx
