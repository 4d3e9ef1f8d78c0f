#ifndef SHELL_BROWSER_FONT_DEFAULTS_H_
#define SHELL_BROWSER_FONT_DEFAULTS_H_

namespace blink::web_pref {
struct WebPreferences;
}

namespace kestrune {

// Fills the standard, fixed, serif, sans-serif and cursive font-family
// maps of `prefs` with the platform's default families, script by script
// (only the common script "Zyyy" has defaults). The fantasy and math maps
// are left as they are. UI thread only.
void SetFontDefaults(blink::web_pref::WebPreferences* prefs);

}  // namespace kestrune

#endif  // SHELL_BROWSER_FONT_DEFAULTS_H_
