#ifndef BLINK_PUBLIC_COMMON_WEB_PREFERENCES_WEB_PREFERENCES_H_
#define BLINK_PUBLIC_COMMON_WEB_PREFERENCES_WEB_PREFERENCES_H_

#include <map>
#include <string>

#include "blink/public/mojom/webpreferences/web_preferences.mojom.h"

namespace blink {
namespace web_pref {

// Font families by ISO 15924 script code ("Zyyy" for the common script).
using ScriptFontFamilyMap = std::map<std::string, std::u16string>;

// What a page's frames read of its preferences. The browser fills it for
// each page (defaults, the embedder's overrides) and hands it to the
// renderer with every frame.
struct WebPreferences {
  WebPreferences();
  WebPreferences(const WebPreferences&);
  WebPreferences& operator=(const WebPreferences&);
  ~WebPreferences();

  ScriptFontFamilyMap standard_font_family_map;
  ScriptFontFamilyMap fixed_font_family_map;
  ScriptFontFamilyMap serif_font_family_map;
  ScriptFontFamilyMap sans_serif_font_family_map;
  ScriptFontFamilyMap cursive_font_family_map;
  ScriptFontFamilyMap fantasy_font_family_map;
  ScriptFontFamilyMap math_font_family_map;
  int default_font_size = 16;
  int default_fixed_font_size = 13;
  int minimum_font_size = 0;
  bool javascript_enabled = true;
  bool images_enabled = true;
  bool plugins_enabled = false;
  bool web_security_enabled = true;
  // Empty: the engine's default.
  std::string default_encoding;
  bool dom_paste_enabled = false;
  bool javascript_can_access_clipboard = false;
  bool allow_scripts_to_close_windows = false;
  bool local_storage_enabled = true;
  bool databases_enabled = true;
  bool allow_universal_access_from_file_urls = false;
  bool allow_file_access_from_file_urls = false;
  bool webgl1_enabled = true;
  bool webgl2_enabled = true;
  bool allow_running_insecure_content = false;
  bool text_areas_are_resizable = true;
  bool prefers_dark_color_scheme = false;
  // The desktop asks applications to keep motion down.
  bool prefers_reduced_motion = false;
  float default_minimum_page_scale_factor = 1.f;
  float default_maximum_page_scale_factor = 4.f;
  mojom::AutoplayPolicy autoplay_policy =
      mojom::AutoplayPolicy::kNoUserGestureRequired;
  mojom::ImageAnimationPolicy animation_policy =
      mojom::ImageAnimationPolicy::kAnimate;

  // The framework's own: whether preloads run in an isolated world, whether
  // the page is a <webview> guest, hidden in its window or drawn offscreen,
  // where Node runs, whether sub-frames get the framework's environment,
  // whether <webview> works, spell-checking, plug-ins, Web SQL and script
  // caching.
  bool context_isolation = false;
  bool is_webview = false;
  bool hidden_page = false;
  bool offscreen = false;
  bool node_integration = false;
  bool node_integration_in_worker = false;
  bool node_integration_in_sub_frames = false;
  bool webview_tag = false;
  bool spellcheck = false;
  bool enable_plugins = false;
  bool enable_websql = false;
  mojom::V8CacheOptions v8_cache_options = mojom::V8CacheOptions::kDefault;
};

mojom::WebPreferencesPtr ToMojom(const WebPreferences& prefs);
WebPreferences FromMojom(const mojom::WebPreferences& prefs);

}  // namespace web_pref
}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_WEB_PREFERENCES_WEB_PREFERENCES_H_
