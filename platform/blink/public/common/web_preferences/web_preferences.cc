/*
 * Converts page preferences between the plain struct and its mojom form, which carries font maps
 * as lists of script and family entries. Two macro lists name the fields, one for font maps and
 * one for values copied as they are, and ToMojom and FromMojom both expand them with their own
 * per-field macro. Sharing the lists keeps the two directions covering the same fields.
 */
#include "blink/public/common/web_preferences/web_preferences.h"

#include <memory>
#include <utility>
#include <vector>

namespace blink {
namespace web_pref {

namespace {

// Entries come out in the map's key order: {"Zyyy", "Hani"} as keys gives "Hani" first. An empty
// map gives an empty list.
std::vector<mojom::ScriptFontFamilyPtr> ToList(const ScriptFontFamilyMap& map) {
  std::vector<mojom::ScriptFontFamilyPtr> list;
  for (const auto& [script, family] : map) {
    auto entry = std::make_unique<mojom::ScriptFontFamily>();
    entry->script = script;
    entry->family = family;
    list.push_back(std::move(entry));
  }
  return list;
}

// The inverse of ToList. If a script appears twice the later entry wins, and each entry must be
// non-null because it is dereferenced unchecked.
ScriptFontFamilyMap ToMap(const std::vector<mojom::ScriptFontFamilyPtr>& list) {
  ScriptFontFamilyMap map;
  for (const mojom::ScriptFontFamilyPtr& entry : list)
    map[entry->script] = entry->family;
  return map;
}

}  // namespace

WebPreferences::WebPreferences() = default;
WebPreferences::WebPreferences(const WebPreferences&) = default;
WebPreferences& WebPreferences::operator=(const WebPreferences&) = default;
WebPreferences::~WebPreferences() = default;

// Every field, in both directions: the font maps change form on the way,
// the rest are copied.
#define WEB_PREFERENCES_FONT_MAPS(V) \
  V(standard_font_family_map)        \
  V(fixed_font_family_map)           \
  V(serif_font_family_map)           \
  V(sans_serif_font_family_map)      \
  V(cursive_font_family_map)         \
  V(fantasy_font_family_map)         \
  V(math_font_family_map)
// A new plain field needs a line here as well as a member in both structs. Left out, it compiles
// but arrives at the other side with its default value.
#define WEB_PREFERENCES_VALUES(V)  \
  V(default_font_size)             \
  V(default_fixed_font_size)       \
  V(minimum_font_size)             \
  V(javascript_enabled)            \
  V(images_enabled)                \
  V(plugins_enabled)               \
  V(web_security_enabled)          \
  V(default_encoding)              \
  V(dom_paste_enabled)             \
  V(javascript_can_access_clipboard) \
  V(allow_scripts_to_close_windows) \
  V(local_storage_enabled)         \
  V(databases_enabled)             \
  V(allow_universal_access_from_file_urls) \
  V(allow_file_access_from_file_urls) \
  V(webgl1_enabled)                \
  V(webgl2_enabled)                \
  V(allow_running_insecure_content) \
  V(text_areas_are_resizable)      \
  V(prefers_dark_color_scheme)     \
  V(prefers_reduced_motion)        \
  V(default_minimum_page_scale_factor) \
  V(default_maximum_page_scale_factor) \
  V(autoplay_policy)               \
  V(animation_policy)              \
  V(context_isolation)             \
  V(is_webview)                    \
  V(hidden_page)                   \
  V(offscreen)                     \
  V(node_integration)              \
  V(node_integration_in_worker)    \
  V(node_integration_in_sub_frames) \
  V(webview_tag)                   \
  V(spellcheck)                    \
  V(enable_plugins)                \
  V(enable_websql)                 \
  V(v8_cache_options)

mojom::WebPreferencesPtr ToMojom(const WebPreferences& prefs) {
  auto out = std::make_unique<mojom::WebPreferences>();
// The per-field macros use the local names out and prefs, so they work only inside this function
// and are undefined again after use. Here out is a pointer, hence the arrow.
#define TO_LIST(name) out->name = ToList(prefs.name);
#define COPY(name) out->name = prefs.name;
  WEB_PREFERENCES_FONT_MAPS(TO_LIST)
  WEB_PREFERENCES_VALUES(COPY)
#undef COPY
#undef TO_LIST
  return out;
}

// Starts from a default-constructed struct and overwrites the listed fields, so nothing is merged
// with earlier preferences.
WebPreferences FromMojom(const mojom::WebPreferences& prefs) {
  WebPreferences out;
// Same scheme as in ToMojom, but out is a value here and the font lists are turned back into maps.
#define TO_MAP(name) out.name = ToMap(prefs.name);
#define COPY(name) out.name = prefs.name;
  WEB_PREFERENCES_FONT_MAPS(TO_MAP)
  WEB_PREFERENCES_VALUES(COPY)
#undef COPY
#undef TO_MAP
  return out;
}

#undef WEB_PREFERENCES_VALUES
#undef WEB_PREFERENCES_FONT_MAPS

}  // namespace web_pref
}  // namespace blink
