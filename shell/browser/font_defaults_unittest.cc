#include "shell/browser/font_defaults.h"

#include <string>

#include "blink/public/common/web_preferences/web_preferences.h"
#include "gtest/gtest.h"
#include "shell/browser/kestrune_browser_client.h"

namespace kestrune {
namespace {

using blink::web_pref::ScriptFontFamilyMap;
using blink::web_pref::WebPreferences;

TEST(FontDefaultsTest, EachGenericMapGetsTheCommonScriptOnly) {
  WebPreferences prefs;
  // What was there before: a common-script entry is replaced, another
  // script's entry stays, and the fantasy and math maps are not touched.
  prefs.standard_font_family_map["Zyyy"] = u"Old";
  prefs.standard_font_family_map["Arab"] = u"Naskh";
  prefs.fantasy_font_family_map["Zyyy"] = u"Fancy";

  // Twice: the second call answers from what the first looked up.
  for (int call = 0; call < 2; ++call) {
    KestruneBrowserClient client;
    client.OverrideWebkitPrefs(nullptr, &prefs);
    EXPECT_EQ((ScriptFontFamilyMap{{"Arab", u"Naskh"}, {"Zyyy", u"serif"}}),
              prefs.standard_font_family_map);
    EXPECT_EQ((ScriptFontFamilyMap{{"Zyyy", u"monospace"}}),
              prefs.fixed_font_family_map);
    EXPECT_EQ((ScriptFontFamilyMap{{"Zyyy", u"serif"}}),
              prefs.serif_font_family_map);
    EXPECT_EQ((ScriptFontFamilyMap{{"Zyyy", u"sans-serif"}}),
              prefs.sans_serif_font_family_map);
    EXPECT_EQ((ScriptFontFamilyMap{{"Zyyy", u"cursive"}}),
              prefs.cursive_font_family_map);
    EXPECT_EQ((ScriptFontFamilyMap{{"Zyyy", u"Fancy"}}),
              prefs.fantasy_font_family_map);
    EXPECT_TRUE(prefs.math_font_family_map.empty());
  }
}

}  // namespace
}  // namespace kestrune
