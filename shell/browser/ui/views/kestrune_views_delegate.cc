#include "shell/browser/ui/views/kestrune_views_delegate.h"

#include <memory>

#include "base/environment.h"
#include "base/nix/xdg_util.h"

namespace kestrune {

namespace {

bool IsDesktopEnvironmentUnity() {
  // Asked once: the start-up script may set XDG_CURRENT_DESKTOP before
  // the first window, and nothing changes it afterwards.
  static const bool is_unity = [] {
    std::unique_ptr<base::Environment> env = base::Environment::Create();
    return base::nix::GetDesktopEnvironment(env.get()) ==
           base::nix::DESKTOP_ENVIRONMENT_UNITY;
  }();
  return is_unity;
}

}  // namespace

KestruneViewsDelegate::KestruneViewsDelegate() = default;
KestruneViewsDelegate::~KestruneViewsDelegate() = default;

void KestruneViewsDelegate::OnBeforeWidgetInit(
    views::Widget::InitParams* params) {
  using Params = views::Widget::InitParams;
  if (params->native_widget != views::Widget::NativeWidgetKind::kUnset)
    return;
  // Menus and tooltips are windows of their own even with a parent.
  if (params->parent && params->type != Params::TYPE_MENU &&
      params->type != Params::TYPE_TOOLTIP) {
    params->native_widget = views::Widget::NativeWidgetKind::kChild;
  } else {
    params->native_widget = views::Widget::NativeWidgetKind::kDesktop;
  }
}

bool KestruneViewsDelegate::WindowManagerProvidesTitleBar(bool maximized) {
  return maximized && IsDesktopEnvironmentUnity();
}

}  // namespace kestrune
