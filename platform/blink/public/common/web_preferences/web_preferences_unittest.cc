#include "blink/public/common/web_preferences/web_preferences.h"

#include "gtest/gtest.h"

namespace blink {
namespace web_pref {
namespace {

// Every field away from its default comes back as it went.
TEST(WebPreferencesTest, EveryFieldSurvivesTheWayToTheRendererAndBack) {
  WebPreferences prefs;
  prefs.standard_font_family_map = {{"Zyyy", u"Standard"}, {"Hani", u"Han"}};
  prefs.fixed_font_family_map = {{"Zyyy", u"Fixed"}};
  prefs.serif_font_family_map = {{"Zyyy", u"Serif"}};
  prefs.sans_serif_font_family_map = {{"Zyyy", u"Sans"}};
  prefs.cursive_font_family_map = {{"Zyyy", u"Cursive"}};
  prefs.fantasy_font_family_map = {{"Zyyy", u"Fantasy"}};
  prefs.math_font_family_map = {{"Zyyy", u"Math"}};
  prefs.default_font_size = 20;
  prefs.default_fixed_font_size = 15;
  prefs.minimum_font_size = 9;
  prefs.javascript_enabled = false;
  prefs.images_enabled = false;
  prefs.plugins_enabled = true;
  prefs.web_security_enabled = false;
  prefs.context_isolation = true;
  prefs.node_integration_in_sub_frames = true;
  prefs.webview_tag = true;
  prefs.spellcheck = true;
  prefs.enable_websql = true;

  const WebPreferences back = FromMojom(*ToMojom(prefs));
  EXPECT_EQ(prefs.standard_font_family_map, back.standard_font_family_map);
  EXPECT_EQ(prefs.fixed_font_family_map, back.fixed_font_family_map);
  EXPECT_EQ(prefs.serif_font_family_map, back.serif_font_family_map);
  EXPECT_EQ(prefs.sans_serif_font_family_map, back.sans_serif_font_family_map);
  EXPECT_EQ(prefs.cursive_font_family_map, back.cursive_font_family_map);
  EXPECT_EQ(prefs.fantasy_font_family_map, back.fantasy_font_family_map);
  EXPECT_EQ(prefs.math_font_family_map, back.math_font_family_map);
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
}

}  // namespace
}  // namespace web_pref
}  // namespace blink
