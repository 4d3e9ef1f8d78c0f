#ifndef UI_NATIVE_THEME_NATIVE_THEME_H_
#define UI_NATIVE_THEME_NATIVE_THEME_H_

#include "base/observer_list.h"
#include "base/observer_list_types.h"

namespace ui {

// The colour preferences of one part of the interface: the native
// interface elements, or web content. Each part has one process-wide
// instance. The desktop's own answers ("system" values) are set by the
// platform; the theme source lets the application force light or dark
// colours over them. UI thread only.
class NativeTheme {
 public:
  enum ThemeSource { kSystem = 0, kForcedDark = 1, kForcedLight = 2 };
  enum PreferredContrast {
    kNoPreference = 0,
    kMore = 1,
    kLess = 2,
    kCustom = 3
  };
  enum class PreferredColorScheme { kDark = 0, kLight = 1 };
  enum class PlatformHighContrastColorScheme { kNone = 0, kDark = 1, kLight = 2 };
  enum class ColorScheme { kDefault = 0, kLight, kDark, kPlatformHighContrast };

  class Observer : public base::CheckedObserver {
   public:
    // The theme's colours changed (or may have). Called synchronously, on
    // the thread that changed them.
    virtual void OnNativeThemeUpdated(NativeTheme* observed_theme) = 0;

   protected:
    ~Observer() override = default;
  };

  NativeTheme(const NativeTheme&) = delete;
  NativeTheme& operator=(const NativeTheme&) = delete;

  // The theme of native interface elements, following the desktop.
  static NativeTheme* GetInstanceForNativeUi();
  // The theme of web content; it follows the desktop as the native one does.
  static NativeTheme* GetInstanceForWeb();
  // The desktop toolkit has started: themes made before start following
  // the desktop now, and tell their observers when that changed anything.
  static void OnToolkitInitialized();

  // Dark unless forced light; forced dark, or else the desktop's answer.
  bool ShouldUseDarkColors() const;
  ThemeSource theme_source() const { return theme_source_; }
  // Stores `source`; tells the observers when the dark-colours answer
  // changed with it.
  void set_theme_source(ThemeSource source);

  PreferredContrast GetPreferredContrast() const { return preferred_contrast_; }
  bool InForcedColorsMode() const { return forced_colors_; }
  PreferredColorScheme GetPreferredColorScheme() const;
  virtual ColorScheme GetDefaultSystemColorScheme() const;
  // None unless the default scheme is the platform's high-contrast one;
  // then dark or light after the preferred scheme.
  PlatformHighContrastColorScheme GetPlatformHighContrastColorScheme() const;

  // The desktop's answers, as the platform learns them. They tell nobody:
  // the platform calls NotifyOnNativeThemeUpdated once it has set them all.
  void set_use_dark_colors(bool dark) { system_dark_ = dark; }
  void set_preferred_contrast(PreferredContrast contrast) {
    preferred_contrast_ = contrast;
  }
  void set_forced_colors(bool forced) { forced_colors_ = forced; }

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);
  void NotifyOnNativeThemeUpdated();

 protected:
  NativeTheme();
  virtual ~NativeTheme();

  // After the theme source changed, before any observer hears of it.
  virtual void OnThemeSourceChanged() {}

 private:
  ThemeSource theme_source_ = kSystem;
  bool system_dark_ = false;
  PreferredContrast preferred_contrast_ = kNoPreference;
  bool forced_colors_ = false;
  base::ObserverList<Observer> observers_;
};

}  // namespace ui

#endif  // UI_NATIVE_THEME_NATIVE_THEME_H_
