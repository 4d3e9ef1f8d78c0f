/*
 * Tests the conversion of preferences to mojom form and back. The test fills a struct with values
 * that differ from the defaults, runs it through ToMojom and FromMojom in one step, and compares
 * the result field by field. Because a field missed by the conversion would come back as its
 * default, a non-default value is what makes the loss visible.
 */
#include "blink/public/common/web_preferences/web_preferences.h"

#include "gtest/gtest.h"

namespace blink {
namespace web_pref {
namespace {

// Every field away from its default comes back as it went.
TEST(WebPreferencesTest, EveryFieldSurvivesTheWayToTheRendererAndBack) {
  WebPreferences prefs;
  // Two scripts in one map check that the list form keeps several entries apart; the remaining
  // maps have one entry each. The family names differ from map to map, so a mix-up between two
  // maps would fail the comparison.
  prefs.standard_font_family_map = {{"Zyyy", u"Standard"}, {"Hani", u"Han"}};
  prefs.fixed_font_family_map = {{"Zyyy", u"Fixed"}};
  prefs.serif_font_family_map = {{"Zyyy", u"Serif"}};
  prefs.sans_serif_font_family_map = {{"Zyyy", u"Sans"}};
  prefs.cursive_font_family_map = {{"Zyyy", u"Cursive"}};
  prefs.fantasy_font_family_map = {{"Zyyy", u"Fantasy"}};
  prefs.math_font_family_map = {{"Zyyy", u"Math"}};
  // The three sizes differ from each other as well as from their defaults of 16, 13 and 0, so
  // swapped fields would be noticed too.
  prefs.default_font_size = 20;
  prefs.default_fixed_font_size = 15;
  prefs.minimum_font_size = 9;
  // Booleans are set to the opposite of their default: those that start true become false, and
  // those that start false become true.
  prefs.javascript_enabled = false;
  prefs.images_enabled = false;
  prefs.plugins_enabled = true;
  prefs.web_security_enabled = false;
  prefs.context_isolation = true;
  prefs.node_integration_in_sub_frames = true;
  prefs.webview_tag = true;
  prefs.spellcheck = true;
  prefs.enable_websql = true;
  // The default is an empty string, so any non-empty name would serve to show that the text is
  // carried over.
  prefs.default_encoding = "Shift_JIS";
  prefs.dom_paste_enabled = true;
  prefs.javascript_can_access_clipboard = true;
  prefs.allow_scripts_to_close_windows = true;
  prefs.local_storage_enabled = false;
  prefs.databases_enabled = false;
  prefs.allow_universal_access_from_file_urls = true;
  prefs.allow_file_access_from_file_urls = true;
  prefs.webgl1_enabled = false;
  prefs.webgl2_enabled = false;
  prefs.allow_running_insecure_content = true;
  prefs.text_areas_are_resizable = false;
  prefs.prefers_dark_color_scheme = true;
  // Both factors, 0.5 and 2.5, are exact in binary floating point, and the defaults they replace
  // are 1 and 4.
  prefs.default_minimum_page_scale_factor = 0.5f;
  prefs.default_maximum_page_scale_factor = 2.5f;
  // Enums need a value other than the default as well, here instead of kNoUserGestureRequired.
  prefs.autoplay_policy = mojom::AutoplayPolicy::kDocumentUserActivationRequired;
  prefs.animation_policy = mojom::ImageAnimationPolicy::kNoAnimation;
  prefs.is_webview = true;
  prefs.hidden_page = true;
  prefs.offscreen = true;
  prefs.node_integration = true;
  prefs.node_integration_in_worker = true;
  prefs.enable_plugins = true;
  prefs.v8_cache_options = mojom::V8CacheOptions::kBypassHeatCheckAndEagerCompile;

  // The temporary mojom object lives until the end of this statement, and FromMojom returns a
  // struct of its own, so the result stays valid after the temporary is destroyed.
  const WebPreferences back = FromMojom(*ToMojom(prefs));
  // Whole maps are compared, so a missing script, an extra one or a changed family name each fails
  // the check.
  EXPECT_EQ(prefs.standard_font_family_map, back.standard_font_family_map);
  EXPECT_EQ(prefs.fixed_font_family_map, back.fixed_font_family_map);
  EXPECT_EQ(prefs.serif_font_family_map, back.serif_font_family_map);
  EXPECT_EQ(prefs.sans_serif_font_family_map, back.sans_serif_font_family_map);
  EXPECT_EQ(prefs.cursive_font_family_map, back.cursive_font_family_map);
  EXPECT_EQ(prefs.fantasy_font_family_map, back.fantasy_font_family_map);
  EXPECT_EQ(prefs.math_font_family_map, back.math_font_family_map);
  // From here on the expected values are written out as literals, not read from the source struct.
  // They must be changed together with the assignments above.
  EXPECT_EQ(20, back.default_font_size);
  EXPECT_EQ(15, back.default_fixed_font_size);
  EXPECT_EQ(9, back.minimum_font_size);
  EXPECT_FALSE(back.javascript_enabled);
  EXPECT_FALSE(back.images_enabled);
  EXPECT_TRUE(back.plugins_enabled);
  EXPECT_FALSE(back.web_security_enabled);
  EXPECT_TRUE(back.context_isolation);
  EXPECT_TRUE(back.node_integration_in_sub_frames);
  EXPECT_TRUE(back.webview_tag);
  EXPECT_TRUE(back.spellcheck);
  EXPECT_TRUE(back.enable_websql);
  EXPECT_EQ("Shift_JIS", back.default_encoding);
  EXPECT_TRUE(back.dom_paste_enabled);
  EXPECT_TRUE(back.javascript_can_access_clipboard);
  EXPECT_TRUE(back.allow_scripts_to_close_windows);
  EXPECT_FALSE(back.local_storage_enabled);
  EXPECT_FALSE(back.databases_enabled);
  EXPECT_TRUE(back.allow_universal_access_from_file_urls);
  EXPECT_TRUE(back.allow_file_access_from_file_urls);
  EXPECT_FALSE(back.webgl1_enabled);
  EXPECT_FALSE(back.webgl2_enabled);
  EXPECT_TRUE(back.allow_running_insecure_content);
  EXPECT_FALSE(back.text_areas_are_resizable);
  EXPECT_TRUE(back.prefers_dark_color_scheme);
  // Exact comparison is fine because the factors are only copied, with no arithmetic on the way.
  EXPECT_EQ(0.5f, back.default_minimum_page_scale_factor);
  EXPECT_EQ(2.5f, back.default_maximum_page_scale_factor);
  EXPECT_EQ(mojom::AutoplayPolicy::kDocumentUserActivationRequired,
            back.autoplay_policy);
  EXPECT_EQ(mojom::ImageAnimationPolicy::kNoAnimation, back.animation_policy);
  EXPECT_TRUE(back.is_webview);
  EXPECT_TRUE(back.hidden_page);
  EXPECT_TRUE(back.offscreen);
  EXPECT_TRUE(back.node_integration);
  EXPECT_TRUE(back.node_integration_in_worker);
  EXPECT_TRUE(back.enable_plugins);
  // Checks that the enum keeps its exact value, not merely that it differs from kDefault.
  EXPECT_EQ(mojom::V8CacheOptions::kBypassHeatCheckAndEagerCompile,
            back.v8_cache_options);
}

}  // namespace
}  // namespace web_pref
}  // namespace blink
