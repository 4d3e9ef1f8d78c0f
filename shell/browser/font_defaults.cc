/*
 * Fills the generic font-family maps of a page's preferences from a small fixed table. For each
 * map the fill step walks the script codes, asks a cache for the family and writes the non-empty
 * answers, so entries for scripts without a default stay as they were. The cache asks the table
 * once per map and script and remembers empty answers as well. It is shared by the whole process
 * and has no lock, which is why callers must stay on one thread.
 */
#include "shell/browser/font_defaults.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/no_destructor.h"
#include "base/strings/stringprintf.h"
#include "base/strings/utf_string_conversions.h"
#include "blink/public/common/web_preferences/web_preferences.h"

namespace kestrune {

namespace {

// The ISO 15924 codes that font-family maps are kept for, in order.
constexpr std::array<const char*, 152> kFontScripts = {
    "Afak", "Arab", "Armi", "Armn", "Avst", "Bali", "Bamu", "Bass", "Batk",
    "Beng", "Blis", "Bopo", "Brah", "Brai", "Bugi", "Buhd", "Cakm", "Cans",
    "Cari", "Cham", "Cher", "Cirt", "Copt", "Cprt", "Cyrl", "Cyrs", "Deva",
    "Dsrt", "Dupl", "Egyd", "Egyh", "Egyp", "Elba", "Ethi", "Geok", "Geor",
    "Glag", "Goth", "Gran", "Grek", "Gujr", "Guru", "Hang", "Hani", "Hano",
    "Hans", "Hant", "Hebr", "Hira", "Hmng", "Hrkt", "Hung", "Inds", "Ital",
    "Java", "Jpan", "Jurc", "Kali", "Kana", "Khar", "Khmr", "Knda", "Kore",
    "Kpel", "Kthi", "Lana", "Laoo", "Latf", "Latg", "Latn", "Lepc", "Limb",
    "Lina", "Linb", "Lisu", "Loma", "Lyci", "Lydi", "Mand", "Mani", "Maya",
    "Mend", "Merc", "Mero", "Mlym", "Mong", "Moon", "Mroo", "Mtei", "Mymr",
    "Narb", "Nbat", "Nkgb", "Nkoo", "Nshu", "Ogam", "Olck", "Orkh", "Orya",
    "Osma", "Palm", "Perm", "Phag", "Phli", "Phlp", "Phlv", "Phnx", "Plrd",
    "Prti", "Rjng", "Roro", "Runr", "Samr", "Sara", "Sarb", "Saur", "Sgnw",
    "Shaw", "Shrd", "Sind", "Sinh", "Sora", "Sund", "Sylo", "Syrc", "Syre",
    "Syrj", "Syrn", "Tagb", "Takr", "Tale", "Talu", "Taml", "Tang", "Tavt",
    "Telu", "Teng", "Tfng", "Tglg", "Thaa", "Thai", "Tibt", "Ugar", "Vaii",
    "Visp", "Wara", "Xpeo", "Xsux", "Yiii", "Zmth", "Zsym", "Zyyy",
};

// These serve as the prefix of the names in kDefaultFonts and, by address, as cache keys. Pass the
// constants themselves: equal text at another address would get its own cache entries.
constexpr char kStandardFontMap[] = "webkit.webprefs.fonts.standard";
constexpr char kFixedFontMap[] = "webkit.webprefs.fonts.fixed";
constexpr char kSerifFontMap[] = "webkit.webprefs.fonts.serif";
constexpr char kSansSerifFontMap[] = "webkit.webprefs.fonts.sansserif";
constexpr char kCursiveFontMap[] = "webkit.webprefs.fonts.cursive";

// The platform's families, by preference name: fontconfig's generic
// families, which every Linux desktop resolves to installed fonts.
struct DefaultFont {
  const char* pref_name;
  const char* family;
};
// The part after the last dot is the script; names absent here resolve to an empty family.
constexpr DefaultFont kDefaultFonts[] = {
    {"webkit.webprefs.fonts.standard.Zyyy", "serif"},
    {"webkit.webprefs.fonts.fixed.Zyyy", "monospace"},
    {"webkit.webprefs.fonts.serif.Zyyy", "serif"},
    {"webkit.webprefs.fonts.sansserif.Zyyy", "sans-serif"},
    {"webkit.webprefs.fonts.cursive.Zyyy", "cursive"},
};

// Map name (by the identity of the constants above) -> script -> family.
using ScriptFontCache = std::unordered_map<std::string, std::u16string>;
using FontCache = std::unordered_map<const char*, ScriptFontCache>;

FontCache& GetFontCache() {
  static base::NoDestructor<FontCache> cache([] {
    FontCache made;
    made.max_load_factor(1);
    return made;
  }());
  return *cache;
}

std::u16string DefaultFontFor(std::string_view pref_name) {
  for (const DefaultFont& font : kDefaultFonts) {
    if (pref_name == font.pref_name)
      return base::UTF8ToUTF16(font.family);
  }
  return std::u16string();
}

// The first request for "webkit.webprefs.fonts.fixed" and "Zyyy" builds
// "webkit.webprefs.fonts.fixed.Zyyy", finds "monospace" and stores it; for "Arab" it stores an
// empty string. The returned reference stays valid as the cache grows, because unordered_map does
// not move its elements on a rehash.
const std::u16string& FontFor(const char* map_name, const char* script) {
  ScriptFontCache& by_script = GetFontCache()[map_name];
  auto it = by_script.find(script);
  if (it != by_script.end())
    return it->second;
  return by_script
      .emplace(script,
               DefaultFontFor(base::StringPrintf("%s.%s", map_name, script)))
      .first->second;
}

void FillFontMap(const char* map_name,
                 blink::web_pref::ScriptFontFamilyMap* map) {
  for (const char* script : kFontScripts) {
    const std::u16string& family = FontFor(map_name, script);
    // Writing an empty family would replace one that the map already holds for this script.
    if (!family.empty())
      (*map)[script] = family;
  }
}

}  // namespace

// An entry already present for "Zyyy" is overwritten in these maps.
void SetFontDefaults(blink::web_pref::WebPreferences* prefs) {
  FillFontMap(kStandardFontMap, &prefs->standard_font_family_map);
  FillFontMap(kFixedFontMap, &prefs->fixed_font_family_map);
  FillFontMap(kSerifFontMap, &prefs->serif_font_family_map);
  FillFontMap(kSansSerifFontMap, &prefs->sans_serif_font_family_map);
  FillFontMap(kCursiveFontMap, &prefs->cursive_font_family_map);
}

}  // namespace kestrune
