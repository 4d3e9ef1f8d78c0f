/*
 * Decides between dark and light by letting a forced source win over the stored system value, and
 * derives the scheme getters from that one answer. A change of source runs the subclass hook first
 * and then tells the observers if the answer flipped.
 */
#include "ui/native_theme/native_theme.h"

namespace ui {

NativeTheme::NativeTheme() = default;
NativeTheme::~NativeTheme() = default;

bool NativeTheme::ShouldUseDarkColors() const {
  switch (theme_source_) {
    case kForcedDark:
      return true;
    case kForcedLight:
      return false;
    case kSystem:
      break;
  }
  return system_dark_;
}

void NativeTheme::set_theme_source(ThemeSource source) {
  // Taken before the source is replaced, to compare with afterwards: going from kSystem on a dark
  // desktop to kForcedDark runs the hook but notifies nobody.
  const bool was_dark = ShouldUseDarkColors();
  theme_source_ = source;
  OnThemeSourceChanged();
  if (ShouldUseDarkColors() != was_dark)
    NotifyOnNativeThemeUpdated();
}

NativeTheme::PreferredColorScheme NativeTheme::GetPreferredColorScheme() const {
  return ShouldUseDarkColors() ? PreferredColorScheme::kDark
                               : PreferredColorScheme::kLight;
}

NativeTheme::ColorScheme NativeTheme::GetDefaultSystemColorScheme() const {
  return ShouldUseDarkColors() ? ColorScheme::kDark : ColorScheme::kLight;
}

NativeTheme::PlatformHighContrastColorScheme
NativeTheme::GetPlatformHighContrastColorScheme() const {
  // The base GetDefaultSystemColorScheme returns just dark or light, so this gives kNone unless a
  // subclass overrides it.
  if (GetDefaultSystemColorScheme() != ColorScheme::kPlatformHighContrast)
    return PlatformHighContrastColorScheme::kNone;
  return GetPreferredColorScheme() == PreferredColorScheme::kDark
             ? PlatformHighContrastColorScheme::kDark
             : PlatformHighContrastColorScheme::kLight;
}

void NativeTheme::AddObserver(Observer* observer) {
  observers_.AddObserver(observer);
}

void NativeTheme::RemoveObserver(Observer* observer) {
  observers_.RemoveObserver(observer);
}

void NativeTheme::NotifyOnNativeThemeUpdated() {
  for (Observer& observer : observers_)
    observer.OnNativeThemeUpdated(this);
}

}  // namespace ui
