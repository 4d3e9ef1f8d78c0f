// The native interface theme on Linux: the desktop's colour preferences
// come from GTK's settings (the theme name, its dark variant, the
// application's dark preference), and a forced theme source is handed
// back to GTK so that what GTK draws follows it. The web theme is told
// the same desktop answers.
#include <gtk/gtk.h>

#include <stdlib.h>

#include <string>
#include <string_view>

#include "base/no_destructor.h"
#include "base/strings/string_util.h"
#include "ui/native_theme/native_theme.h"

namespace ui {

namespace {

constexpr char kPreferDark[] = "gtk-application-prefer-dark-theme";

// Web content has no toolkit of its own to ask.
class WebNativeTheme : public NativeTheme {
 public:
  WebNativeTheme() = default;
};

class NativeThemeGtk : public NativeTheme {
 public:
  explicit NativeThemeGtk(NativeTheme* web) : web_(web) { Attach(); }

  // Starts following GTK's settings once GTK has a display. Until then the
  // defaults (light, no contrast preference) stand. Returns whether the
  // desktop's answers differ from what the themes said before.
  bool Attach() {
    if (settings_ || !gdk_display_get_default())
      return false;
    settings_ = gtk_settings_get_default();
    if (!settings_)
      return false;
    gboolean prefer_dark = FALSE;
    g_object_get(settings_, kPreferDark, &prefer_dark, nullptr);
    desktop_prefers_dark_ = prefer_dark;
    const bool was_dark = ShouldUseDarkColors();
    const PreferredContrast old_contrast = GetPreferredContrast();
    ReadDesktop();
    g_signal_connect(settings_, "notify::gtk-theme-name",
                     G_CALLBACK(&NativeThemeGtk::OnSettingChanged), this);
    g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(&NativeThemeGtk::OnSettingChanged), this);
    // A source forced before GTK started applies to it now.
    if (theme_source() != kSystem)
      ApplyToGtk();
    return ShouldUseDarkColors() != was_dark ||
           GetPreferredContrast() != old_contrast;
  }

 private:
  static void OnSettingChanged(GtkSettings* settings,
                               GParamSpec* pspec,
                               gpointer data) {
    auto* self = static_cast<NativeThemeGtk*>(data);
    if (self->writing_)
      return;
    if (std::string_view(g_param_spec_get_name(pspec)) == kPreferDark) {
      gboolean prefer_dark = FALSE;
      g_object_get(settings, kPreferDark, &prefer_dark, nullptr);
      self->desktop_prefers_dark_ = prefer_dark;
      // Under a forced source GTK keeps showing what the app asked for.
      if (self->theme_source() != kSystem)
        self->ApplyToGtk();
    }
    const bool web_was_dark = self->web_->ShouldUseDarkColors();
    self->ReadDesktop();
    if (self->web_->ShouldUseDarkColors() != web_was_dark)
      self->web_->NotifyOnNativeThemeUpdated();
    self->NotifyOnNativeThemeUpdated();
  }

  // The theme GTK uses: GTK_THEME ("Name" or "Name:variant") wins over
  // the setting.
  std::string ThemeName() const {
    if (const char* forced = getenv("GTK_THEME"); forced && *forced)
      return forced;
    gchar* name = nullptr;
    g_object_get(settings_, "gtk-theme-name", &name, nullptr);
    std::string result = name ? name : "";
    g_free(name);
    return result;
  }

  // Sets the desktop's answers on both themes.
  void ReadDesktop() {
    const std::string name = base::ToLowerASCII(ThemeName());
    const bool dark = desktop_prefers_dark_ || base::EndsWith(name, "-dark") ||
                      base::EndsWith(name, ":dark") ||
                      base::StartsWith(name, "highcontrastinverse");
    const PreferredContrast contrast =
        base::StartsWith(name, "highcontrast") ? kMore : kNoPreference;
    for (NativeTheme* theme : {static_cast<NativeTheme*>(this), web_}) {
      theme->set_use_dark_colors(dark);
      theme->set_preferred_contrast(contrast);
      // This desktop has no forced-colours mode.
      theme->set_forced_colors(false);
    }
  }

  void OnThemeSourceChanged() override {
    if (settings_)
      ApplyToGtk();
  }

  // GTK draws the dark variant of themes that have one when asked to; the
  // desktop's own preference comes back with "system".
  void ApplyToGtk() {
    gboolean value = desktop_prefers_dark_;
    if (theme_source() == kForcedDark)
      value = TRUE;
    else if (theme_source() == kForcedLight)
      value = FALSE;
    writing_ = true;
    g_object_set(settings_, kPreferDark, value, nullptr);
    writing_ = false;
  }

  NativeTheme* const web_;
  GtkSettings* settings_ = nullptr;
  bool desktop_prefers_dark_ = false;
  // Set while this theme writes GTK's setting, so its own write is not
  // taken for a change of the desktop.
  bool writing_ = false;
};

struct Themes {
  WebNativeTheme web;
  NativeThemeGtk native_ui{&web};
};

Themes* g_themes = nullptr;

Themes& GetThemes() {
  static base::NoDestructor<Themes> themes;
  g_themes = themes.get();
  return *themes;
}

}  // namespace

// static
void NativeTheme::OnToolkitInitialized() {
  // Themes nobody asked for yet read GTK when they are made.
  if (!g_themes || !g_themes->native_ui.Attach())
    return;
  g_themes->web.NotifyOnNativeThemeUpdated();
  g_themes->native_ui.NotifyOnNativeThemeUpdated();
}

// static
NativeTheme* NativeTheme::GetInstanceForNativeUi() {
  return &GetThemes().native_ui;
}

// static
NativeTheme* NativeTheme::GetInstanceForWeb() {
  return &GetThemes().web;
}

}  // namespace ui
