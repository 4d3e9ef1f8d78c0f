#ifndef BLINK_RENDERER_CORE_LAYOUT_WEB_FONTS_H_
#define BLINK_RENDERER_CORE_LAYOUT_WEB_FONTS_H_

// The page's @font-face rules and the fonts they load.
//
// A face's file (TrueType or OpenType as is, WOFF inflated, WOFF2 decoded)
// goes to fontconfig as an application font of this process under a
// family name of its own that nothing else uses, with the weight, style
// and character coverage its rule declares; the CSS family names a page
// uses are mapped to those names when layout asks for a font, so pango
// finds the web font first and the page's next families for what it does
// not cover. A face loads when layout first asks for its family; until
// it is in, text shows in the next family (font-display: swap), and once
// it is, the container hears of it to style and lay the page out again.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"

namespace blink {

struct FontFaceRule {
  struct Source {
    // One of the two: a URL as written (resolved by the registry) or the
    // full or PostScript name of an installed font.
    std::string url;
    std::string local;
    // The format() hint, lower case ("" when none).
    std::string format;
  };
  enum class Style { kNormal, kItalic, kOblique };

  std::string family;
  std::vector<Source> sources;
  int weight_min = 400;
  int weight_max = 400;
  Style style = Style::kNormal;
  // Inclusive code point ranges; empty: every character.
  std::vector<std::pair<uint32_t, uint32_t>> unicode_ranges;
  std::string display = "auto";
};

// The @font-face rules of a style sheet's text (at its top level and
// inside conditional group rules), in order. Rules without a family or a
// usable source are dropped.
std::vector<FontFaceRule> ParseFontFaceRules(std::string_view css);

// The font-weight descriptor's value ("bold", "300", "100 900").
bool ParseFontWeightRange(std::string_view value, int* min, int* max);
// A unicode-range value; false when nothing in it is valid.
bool ParseUnicodeRange(std::string_view value,
                       std::vector<std::pair<uint32_t, uint32_t>>* ranges);

// A font file as TrueType/OpenType bytes: those as they are, WOFF and
// WOFF2 decoded. False for anything else, or what decodes to more than
// kMaxFontBytes.
bool DecodeWebFont(std::string_view bytes, std::string* sfnt);
constexpr size_t kMaxFontBytes = 64u << 20;

// Counts the faces this process handed to fontconfig: pango's font maps
// must hear of each (pango_fc_font_map_config_changed) to find them.
int WebFontGeneration();

class WebFonts {
 public:
  // Bytes of `url` (none: it failed), possibly before Fetch returns.
  using FetchCallback = base::OnceCallback<void(std::optional<std::string>)>;
  using Fetcher = std::function<void(const std::string& url, FetchCallback)>;
  using Resolver = std::function<std::string(const std::string& url,
                                             const std::string& base_url)>;

  // `fetch` loads font files, `resolve` makes a rule's URLs absolute,
  // `changed` runs when a face finished loading after layout asked for
  // it (styles and layout are due).
  WebFonts(Fetcher fetch, Resolver resolve, std::function<void()> changed);
  WebFonts(const WebFonts&) = delete;
  WebFonts& operator=(const WebFonts&) = delete;
  ~WebFonts();

  // The sheets are about to be added again: rules not added again are
  // forgotten (faces already loaded are kept for when they come back).
  void ClearRules();
  // Returns whether the sheet has @font-face rules.
  bool AddStyleSheet(const std::string& css, const std::string& base_url);

  // The fontconfig families that stand for the CSS family `family` at
  // `weight` and `italic`, comma separated, best first: the loaded faces
  // of the best matching descriptors. Empty when the page declares no
  // such family, or none of those faces is loaded (they start loading).
  std::string Resolve(const std::string& family, int weight, bool italic);
  bool HasFamily(const std::string& family) const;

  // How many faces are loading now.
  int loading_count() const { return loading_; }

  // Faces made by script (FontFace), by the id CreateScriptFace gives:
  // from the URLs of `rule`'s sources (resolved against `base_url`), or
  // from `data` (a font file's bytes) when given. They load when asked;
  // layout uses one for its family while it is added.
  enum class FaceStatus { kUnloaded, kLoading, kLoaded, kFailed };
  int CreateScriptFace(FontFaceRule rule, std::optional<std::string> data,
                       const std::string& base_url);
  void ReleaseScriptFace(int id);
  FaceStatus ScriptFaceStatus(int id) const;
  // Starts loading it unless it has; `done` runs once it is loaded or
  // failed (at once when it already is).
  void LoadScriptFace(int id, base::OnceCallback<void(bool loaded)> done);
  void SetScriptFaceAdded(int id, bool added);
  // `done` runs once it is loaded or failed, whoever started the load.
  void WatchScriptFace(int id, base::OnceCallback<void(bool loaded)> done);
  bool ScriptFaceHasData(int id) const;

 private:
  struct Face;

  void Load(const std::shared_ptr<Face>& face);
  void TrySource(const std::shared_ptr<Face>& face, size_t index);
  void OnFetched(std::weak_ptr<Face> face, size_t index,
                 std::optional<std::string> bytes);

  Fetcher fetch_;
  Resolver resolve_;
  std::function<void()> changed_;
  // Every face seen, by its rule's text; the active ones in rule order.
  std::map<std::string, std::shared_ptr<Face>> faces_;
  std::vector<std::shared_ptr<Face>> active_;
  std::map<int, std::shared_ptr<Face>> script_faces_;
  // The added ones, in the order they were added.
  std::vector<std::shared_ptr<Face>> script_added_;
  int next_script_face_ = 1;
  int loading_ = 0;
  // Inside Resolve: a face that loads at once needs no notice.
  bool resolving_ = false;
  base::WeakPtrFactory<WebFonts> weak_factory_{this};
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_WEB_FONTS_H_
