/*
 * Measures and paints a page's text, images, backgrounds and borders with pango and cairo for the
 * layout engine, which calls back into it. Fonts go out as opaque handles to PageFont objects,
 * registered in fonts_; ResolveFont fills the same objects in again when web fonts arrive, so
 * handles stay valid through a change of face. The painting callbacks save the cairo state, apply
 * the stacked clips_ and restore it. Line clamps and ellipses are stacks too, which draw_text
 * consults before it draws. Image and style sheet URLs are resolved against a base before the
 * client is asked for them.
 */
#include "blink/renderer/core/layout/page_container.h"

#include "blink/renderer/core/layout/box_decorations.h"

#include <gdk/gdk.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "blink/renderer/core/layout/bidi_reorder.h"
#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/loader/resource/image_resource_content.h"
#include "blink/renderer/platform/graphics/svg_picture.h"

namespace blink {

namespace {

// Text widths are cached per font; a page that measures without end (a
// script writing random text) must not grow the cache without bound, nor
// one asking for fonts without end the number of caches.
constexpr size_t kMaxCachedWidthsPerFont = 20000;
constexpr size_t kMaxSharedFonts = 256;

// The widths measured so far in the font `key` on this thread (layout
// runs on its page's thread; fonts measure alike on all of them).
std::shared_ptr<TextWidths> SharedWidths(const std::string& key) {
  // Being thread_local, the map needs no lock, but the widths it hands out are not guarded either
  // and must stay on the thread that asked for them.
  thread_local std::unordered_map<std::string, std::shared_ptr<TextWidths>>
      fonts;
  auto it = fonts.find(key);
  if (it != fonts.end()) return it->second;
  // Fonts in use keep theirs.
  if (fonts.size() >= kMaxSharedFonts) fonts.clear();
  auto widths = std::make_shared<TextWidths>();
  fonts.emplace(key, widths);
  return widths;
}

// Strips outer blanks, then one pair of matching quotes: ' "Open Sans" ' gives Open Sans. A quote
// without its partner stays, and a string of blanks alone gives an empty one.
std::string TrimQuotes(std::string s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  s = s.substr(b, e - b + 1);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') &&
      s.back() == s.front()) {
    s = s.substr(1, s.size() - 2);
  }
  return s;
}

std::string Base64Decode(const std::string& in) {
  gsize len = 0;
  std::string copy = in;
  guchar* data = g_base64_decode(copy.c_str(), &len);
  // The length comes from the decoder, not from a terminator, since decoded bytes such as an image
  // may hold zeros.
  std::string out(reinterpret_cast<char*>(data), len);
  g_free(data);
  return out;
}

// The value 0 to 15 of a hex digit in either case, or -1 for any other character, which
// PercentDecode takes as the sign to leave the text as it stands.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns each complete %XX into its byte and copies everything else unchanged. "%41" gives 4 * 16 +
// 1 = 65, the letter A, while the sign in "100%" or "%zz" has no two hex digits after it and is
// kept. A plus sign is not turned into a space.
std::string PercentDecode(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 &&
        HexValue(in[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2]));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

bool IsEmojiFamily(const std::string& name) {
  gchar* lower = g_ascii_strdown(name.c_str(), -1);
  bool emoji = strstr(lower, "emoji") != nullptr;
  g_free(lower);
  return emoji;
}

}  // namespace

// Builds pango's comma-separated family list from the CSS one, keeping its order of preference.
// With no web fonts, "Foo", system-ui, My Emoji becomes Foo,sans-serif: quotes go, the system name
// is mapped and the emoji family is dropped. A null or empty list gives sans-serif alone.
std::string PangoFamilies(const char* css_families,
                          const WebFontFamilies& web_font) {
  std::string out;
  std::string list = css_families ? css_families : "";
  size_t start = 0;
  // The bound is inclusive so that an empty list, or one ending in a comma, still ends normally:
  // the last piece is empty and is skipped, and start then lies past the end.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = TrimQuotes(list.substr(start, comma - start));
    start = comma + 1;
    if (name.empty()) continue;
    // A family the page declares is only its web fonts: while they load
    // (or when they fail), the next family shows.
    if (std::optional<std::string> fonts =
            web_font ? web_font(name) : std::nullopt) {
      if (!fonts->empty()) out += (out.empty() ? "" : ",") + *fonts;
      continue;
    }
    // Naming a colour emoji family makes pango draw spaces, digits, '#'
    // and '*' with it (wide picture glyphs, "6 0 %"); emoji still find
    // that font through fontconfig's fallback when it is left out.
    if (IsEmojiFamily(name)) continue;
    // These names are CSS keywords or aliases rather than installed families, so each is replaced
    // by the generic name fontconfig understands. The comparison is exact, case included.
    if (name == "system-ui" || name == "-apple-system" ||
        name == "ui-sans-serif" || name == "BlinkMacSystemFont") {
      name = "sans-serif";
    } else if (name == "ui-monospace") {
      name = "monospace";
    } else if (name == "ui-serif") {
      name = "serif";
    }
    if (!out.empty()) out += ",";
    out += name;
  }
  // Whatever the page names, end with a family fontconfig always has.
  if (out.find("sans-serif") == std::string::npos &&
      out.find("monospace") == std::string::npos &&
      out.find("serif") == std::string::npos) {
    if (!out.empty()) out += ",";
    out += "sans-serif";
  }
  return out;
}

// Serves data: URLs out of the URL itself and refuses all others, so a client that can reach the
// network or a cache must override it. On false, `bytes` is left as it was.
bool PageContainerClient::FetchResource(const std::string& url,
                                        std::string* bytes) {
  if (url.rfind("data:", 0) == 0) {
    size_t comma = url.find(',');
    if (comma == std::string::npos) return false;
    std::string meta = url.substr(5, comma - 5);
    // Percent escapes are undone before base64, because characters of the base64 alphabet such as
    // '+' and '/' may themselves arrive escaped.
    std::string payload = PercentDecode(url.substr(comma + 1));
    // Only a ";base64" at the very end of the part before the comma counts. The media type ahead
    // of it is ignored; decoders look at the bytes instead.
    bool base64 = meta.size() >= 7 &&
                  meta.compare(meta.size() - 7, 7, ";base64") == 0;
    *bytes = base64 ? Base64Decode(payload) : payload;
    return true;
  }
  return false;
}

// Answers at once: `done` has run before this returns, with nullopt when there are no bytes.
// Callers must therefore be ready for the callback in the middle of their own call.
void PageContainerClient::FetchFont(const std::string& url,
                                    WebFonts::FetchCallback done) {
  std::string bytes;
  if (FetchResource(url, &bytes))
    std::move(done).Run(std::move(bytes));
  else
    std::move(done).Run(std::nullopt);
}

// A sheet that cannot be had leaves the text empty, so that whatever the caller had in it is not
// parsed as CSS.
void PageContainerClient::OnImportCss(const std::string& url,
                                      std::string* text) {
  if (!FetchResource(url, text)) text->clear();
}

// A null client is replaced by a plain PageContainerClient owned here, so client_ can be used
// everywhere without a check. A client passed in is not owned and must outlive the container.
PageContainer::PageContainer(PageContainerClient* client) : client_(client) {
  if (!client_) {
    default_client_ = std::make_unique<PageContainerClient>();
    client_ = default_client_.get();
  }
  font_map_ = pango_cairo_font_map_new();
  pango_context_ = pango_font_map_create_context(font_map_);
  // Layout in whole device pixels, as the page's geometry is integral.
  cairo_font_options_t* options = cairo_font_options_create();
  // The options go on the context before the measuring layout is made from it, so all measuring
  // shares them. Hinted metrics round advances to whole pixels, which keeps the sum of word widths
  // in step with the integer positions of the layout.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(pango_context_, options);
  cairo_font_options_destroy(options);
  measure_layout_ = pango_layout_new(pango_context_);
  // The three callbacks capture `this`, so the container must stay at one address and must drop
  // web_fonts_ before the members they use go away, as the destructor does.
  web_fonts_ = std::make_unique<WebFonts>(
      [this](const std::string& url, WebFonts::FetchCallback done) {
        client_->FetchFont(url, std::move(done));
      },
      [this](const std::string& url, const std::string& base) {
        return ResolveUrl(url, base.c_str());
      },
      [this] { WebFontsChanged(); });
}

PageContainer::~PageContainer() {
  for (auto& [url, image] : images_) {
    if (image.surface) cairo_surface_destroy(image.surface);
  }
  // Loads in flight call back no more.
  web_fonts_.reset();
  // The PageFont objects in this map are freed with it, but their pango descriptions are released
  // by hand, here and in delete_font.
  for (auto& [key, spaced] : spaced_fonts_)
    pango_font_description_free(spaced->description);
  g_object_unref(measure_layout_);
  g_object_unref(pango_context_);
  g_object_unref(font_map_);
}

// Only stores the size, with negatives taken as 0. Nothing is laid out again here; the engine
// reads the new values the next time it asks for the client rectangle or the media features.
void PageContainer::SetViewportSize(int width, int height) {
  viewport_width_ = std::max(0, width);
  viewport_height_ = std::max(0, height);
}

// Makes a font and hands its address out as the handle, which stays good until delete_font. A null
// `face_name` counts as an empty family list, and a null `fm` means that the caller wants no
// metrics.
litehtml::uint_ptr PageContainer::create_font(const litehtml::tchar_t* face_name,
                                              int size, int weight,
                                              litehtml::font_style italic,
                                              unsigned int decoration,
                                              litehtml::font_metrics* fm) {
  auto* font = new PageFont;
  font->description = pango_font_description_new();
  font->css_families = face_name ? face_name : "";
  // Clamped before it is stored, so the description, the key of the width cache and the metrics
  // all see the same size. A size of 0 becomes 1.
  size = std::clamp(size, 1, 2000);
  font->size = size;
  font->weight = std::clamp(weight, 100, 1000);
  font->italic = italic == litehtml::fontStyleItalic;
  // An absolute size is in device units and not in points, so no resolution enters into it: 16
  // pixels are passed as 16 * 1024 = 16384 pango units.
  pango_font_description_set_absolute_size(font->description,
                                           size * PANGO_SCALE);
  pango_font_description_set_weight(font->description,
                                    static_cast<PangoWeight>(font->weight));
  pango_font_description_set_style(
      font->description, font->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  font->decoration = decoration;
  // Registered so that RefreshFonts reaches it when web fonts arrive, and so that GetFontMetrics
  // accepts the handle.
  fonts_.insert(font);
  ResolveFont(font);
  if (fm) GetFontMetrics(reinterpret_cast<litehtml::uint_ptr>(font), fm);
  return reinterpret_cast<litehtml::uint_ptr>(font);
}

// Works out everything in `font` that depends on the actual faces: family list, width cache and
// metrics. It runs when a font is made and again on each change of web fonts, overwriting the same
// object. Size, weight, style, spacing and features must be set beforehand, because the cache key
// and the measuring read them.
void PageContainer::ResolveFont(PageFont* font) {
  std::string families = PangoFamilies(
      font->css_families.c_str(),
      [&](const std::string& name) -> std::optional<std::string> {
        if (!web_fonts_->HasFamily(name)) return std::nullopt;
        return web_fonts_->Resolve(name, font->weight, font->italic);
      });
  // Faces that came in while resolving are news to pango's font maps.
  if (WebFontGeneration() != web_font_serial_) {
    // The serial is taken over first, then both font maps are told, since they would go on
    // answering from what they knew before the new faces.
    web_font_serial_ = WebFontGeneration();
    pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(font_map_));
    // Drawing uses pango_cairo_create_layout, which works on the default font map, while measuring
    // uses font_map_. If only one of them learned of a face, text would be drawn in another font
    // than it was measured in.
    pango_fc_font_map_config_changed(
        PANGO_FC_FONT_MAP(pango_cairo_font_map_get_default()));
    pango_layout_context_changed(measure_layout_);
  }
  pango_font_description_set_family(font->description, families.c_str());
  // What the width of a text depends on (not its decoration).
  font->text_widths = SharedWidths(
      families + '\n' + std::to_string(font->size) + '\n' +
      std::to_string(font->weight) + '\n' + std::to_string(font->italic) +
      '\n' + std::to_string(font->letter_spacing) + ' ' +
      std::to_string(font->word_spacing) + ' ' + font->features);

  PangoFontMetrics* metrics = pango_context_get_metrics(
      pango_context_, font->description, pango_language_get_default());
  font->ascent = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics));
  font->descent = PANGO_PIXELS_CEIL(pango_font_metrics_get_descent(metrics));
  // Pango gives the top of the underline as a height above the baseline, so it is negative for a
  // line below. The sign is turned to make it a distance downwards, which draw_text adds to the
  // baseline; the strikethrough stays a height above it and is subtracted.
  font->underline_position =
      -PANGO_PIXELS(pango_font_metrics_get_underline_position(metrics));
  font->underline_thickness = std::max(
      1, PANGO_PIXELS(pango_font_metrics_get_underline_thickness(metrics)));
  font->strikethrough_position =
      PANGO_PIXELS(pango_font_metrics_get_strikethrough_position(metrics));
  pango_font_metrics_unref(metrics);
  // x-height from the glyph itself: metrics do not carry it.
  PangoLayout* layout = LayoutFor(font, "x");
  PangoRectangle ink;
  pango_layout_get_pixel_extents(layout, &ink, nullptr);
  // A font whose "x" leaves no ink gets half its ascent instead, so that lengths in ex do not
  // collapse to 0.
  font->x_height = ink.height > 0 ? ink.height : font->ascent / 2;
}

// Fills `fm` from the values ResolveFont stored, without measuring again. The handle is looked up
// among the live fonts before it is read, so a deleted one gives false and leaves `fm` alone.
bool PageContainer::GetFontMetrics(litehtml::uint_ptr handle,
                                   litehtml::font_metrics* fm) {
  PageFont* f = font(handle);
  if (!f || !fonts_.count(f)) return false;
  fm->ascent = f->ascent;
  fm->descent = f->descent;
  fm->height = f->ascent + f->descent;
  fm->x_height = f->x_height;
  // Spaces need painting only in a decorated font, where an underline has to run on between the
  // words.
  fm->draw_spaces = f->decoration != 0;
  return true;
}

// Covers spaced fonts too, as SpacedFont registers them in the same set. ResolveFont must not add
// or remove fonts, since the set is being walked.
void PageContainer::RefreshFonts() {
  for (PageFont* f : fonts_) ResolveFont(f);
}

// The fonts are resolved before the client hears of it, so that a layout the client starts in
// response already measures with the new faces.
void PageContainer::WebFontsChanged() {
  RefreshFonts();
  client_->OnWebFontsChanged();
}

// Frees the font together with the spaced variants made from it. The variants are keyed by the
// base's address: left behind, they would be found again by a later font that happened to be
// allocated in the same place. A null handle is ignored.
void PageContainer::delete_font(litehtml::uint_ptr handle) {
  PageFont* f = font(handle);
  if (!f) return;
  fonts_.erase(f);
  for (auto it = spaced_fonts_.begin(); it != spaced_fonts_.end();) {
    if (std::get<0>(it->first) != f) {
      ++it;
      continue;
    }
    // Taken out of the set before the map entry, which owns the object, is erased; RefreshFonts
    // would otherwise walk over a freed font.
    fonts_.erase(it->second.get());
    pango_font_description_free(it->second->description);
    it = spaced_fonts_.erase(it);
  }
  pango_font_description_free(f->description);
  delete f;
}

namespace {

// Letter spacing and font features of `font` on `layout`.
void SetTextAttributes(PangoLayout* layout, const PageFont* font) {
  if (!font->letter_spacing && font->features.empty()) {
    // Null has to be set explicitly: the measuring layout is shared, and would keep the spacing of
    // the font measured before.
    pango_layout_set_attributes(layout, nullptr);
    return;
  }
  PangoAttrList* list = pango_attr_list_new();
  if (font->letter_spacing)
    pango_attr_list_insert(list, pango_attr_letter_spacing_new(
                                     font->letter_spacing * PANGO_SCALE));
  if (!font->features.empty())
    pango_attr_list_insert(list,
                           pango_attr_font_features_new(font->features.c_str()));
  pango_layout_set_attributes(layout, list);
  // The layout holds its own reference to the list, so ours is given up here. The attributes
  // inside belong to the list since they were inserted.
  pango_attr_list_unref(list);
}

// What spacing adds to the width of `text`: CSS puts letter spacing after
// every character (pango only between them) and word spacing after every
// space.
int SpacingWidth(const PageFont* font, const std::string& text) {
  int extra = 0;
  // Added once, for the gap after the last character. With letter spacing 2 and word spacing 5, "a
  // b" gets 2 + 1 * 5 = 7 here, on top of the gaps pango itself puts in between.
  if (font->letter_spacing) extra += font->letter_spacing;
  if (font->word_spacing)
    extra += font->word_spacing *
             static_cast<int>(std::count(text.begin(), text.end(), ' '));
  return extra;
}

}  // namespace

// Gives the variant of a font with the given spacing and features, made on first use and found
// again for the same values. It belongs to the container and ends with its base, so callers must
// not delete it or keep the handle past delete_font of the base. With nothing to change, the base
// handle itself comes back.
litehtml::uint_ptr PageContainer::SpacedFont(litehtml::uint_ptr handle,
                                             int letter_spacing,
                                             int word_spacing,
                                             const std::string& features) {
  PageFont* base = font(handle);
  if (!base || (!letter_spacing && !word_spacing && features.empty()))
    return handle;
  // Clamped before the key is built, so that values beyond the limit share one variant: 5000 and
  // 1000 both end up as 1000.
  letter_spacing = std::clamp(letter_spacing, -1000, 1000);
  word_spacing = std::clamp(word_spacing, -1000, 1000);
  auto key = std::make_tuple(base, letter_spacing, word_spacing, features);
  // The lookup inserts an empty entry when there is none, and the reference lets the block below
  // fill it in place.
  std::unique_ptr<PageFont>& spaced = spaced_fonts_[key];
  if (!spaced) {
    spaced = std::make_unique<PageFont>(*base);
    // The copy of the struct still points at the base's description. It needs its own, because
    // ResolveFont changes the family in it and both are freed separately.
    spaced->description = pango_font_description_copy(base->description);
    spaced->letter_spacing = letter_spacing;
    spaced->word_spacing = word_spacing;
    spaced->features = features;
    fonts_.insert(spaced.get());
    ResolveFont(spaced.get());
  }
  return reinterpret_cast<litehtml::uint_ptr>(spaced.get());
}

// Loads the one shared measuring layout with a font and a text. The result is borrowed and holds
// only until the next call, so read it at once and do not release it. Description, attributes and
// text are all set each time, since each is left over from the call before.
PangoLayout* PageContainer::LayoutFor(PageFont* font, const std::string& text) {
  pango_layout_set_font_description(measure_layout_, font->description);
  SetTextAttributes(measure_layout_, font);
  pango_layout_set_text(measure_layout_, text.data(),
                        static_cast<int>(text.size()));
  return measure_layout_;
}

// Width in pixels, spacing included, from the font's cache when the text was measured before. Null
// and empty texts are 0 and never reach pango. Fonts with the same cache key share the results,
// even across containers on one thread.
int PageContainer::text_width(const litehtml::tchar_t* text,
                              litehtml::uint_ptr handle) {
  PageFont* f = font(handle);
  if (!f || !text || !*text) return 0;
  std::unordered_map<std::string, int>& widths = f->text_widths->widths;
  std::string key(text);
  auto it = widths.find(key);
  if (it != widths.end()) return it->second;
  // Counts texts really shaped, not calls: a hit in the cache has returned already.
  ++measure_calls_;
  int width = 0;
  PangoLayout* layout = LayoutFor(f, key);
  pango_layout_get_pixel_size(layout, &width, nullptr);
  width += SpacingWidth(f, key);
  // A full cache is emptied as a whole rather than entry by entry. That costs some measuring again
  // but needs no record of what was used last.
  if (widths.size() >= kMaxCachedWidthsPerFont) widths.clear();
  widths.emplace(std::move(key), width);
  return width;
}

// Unlike LayoutFor this makes a new layout, which the caller owns and releases with
// g_object_unref. A negative `wrap_width` means no wrapping; otherwise lines break at words, and
// inside a word only where it does not fit by itself.
PangoLayout* PageContainer::CreateTextLayout(const std::string& text,
                                            litehtml::uint_ptr handle,
                                            int wrap_width) {
  PangoLayout* layout = pango_layout_new(pango_context_);
  if (PageFont* f = font(handle))
    pango_layout_set_font_description(layout, f->description);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  if (wrap_width >= 0) {
    pango_layout_set_width(layout, wrap_width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  return layout;
}

int PageContainer::TextWidth(const std::string& text, litehtml::uint_ptr font) {
  return text_width(text.c_str(), font);
}

// The byte offset in `text` of the caret position nearest to `x`, counted from the start of the
// text. It falls on a character boundary and lies between 0 and the size of the text; an `x` at or
// left of the start gives 0.
size_t PageContainer::OffsetAtX(const std::string& text,
                                litehtml::uint_ptr handle, int x) {
  PageFont* f = font(handle);
  if (!f || text.empty() || x <= 0) return 0;
  PangoLayout* layout = LayoutFor(f, text);
  int index = 0;
  int trailing = 0;
  // The index is that of the character hit, and `trailing` is above 0 when the hit is in its far
  // half. On the right half of a leading two-byte letter that is index 0 and trailing 1, and the
  // loop below moves the offset to 2.
  pango_layout_xy_to_index(layout, x * PANGO_SCALE, 0, &index, &trailing);
  size_t offset = static_cast<size_t>(std::max(0, index));
  // `trailing` counts characters past the index, not bytes.
  while (trailing-- > 0 && offset < text.size()) {
    offset = g_utf8_next_char(text.c_str() + offset) - text.c_str();
  }
  return std::min(offset, text.size());
}

// Draws one run with its baseline at the given height, without decoration, clips or ellipsis,
// which are up to draw_text. With `as_shapes` the glyph outlines are filled instead of text being
// shown, so that a PDF gets no selectable words from them.
void PageContainer::DrawTextAt(cairo_t* cr, const std::string& text,
                               litehtml::uint_ptr handle,
                               litehtml::web_color color, int x, int baseline,
                               bool as_shapes) {
  PageFont* f = font(handle);
  if (!f || text.empty()) return;
  PangoLayout* layout = pango_cairo_create_layout(cr);
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // True unless the matrix is an even scale, a rotation or both. Scaling by 2 both ways has xx =
  // yy = 2 and passes as plain; scaling by 2 across and 1 down does not, and takes the unhinted
  // path.
  if (m.xx != m.yy || m.xy != -m.yx) {
    // Squeezed or skewed by a transform: advances hinted on the device's
    // grid would no longer fit the glyphs.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(pango_layout_get_context(layout),
                                         options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(pango_layout_get_context(layout),
                                            FALSE);
    // Shaped in the page's own space; cairo's matrix then draws it.
    pango_context_set_matrix(pango_layout_get_context(layout), nullptr);
    pango_layout_context_changed(layout);
  }
  pango_layout_set_font_description(layout, f->description);
  SetTextAttributes(layout, f);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  // Pango places a layout by its top while the caller knows the baseline. With the baseline at 100
  // and the layout's own at 15, the top goes to 85.
  int layout_baseline = pango_layout_get_baseline(layout) / PANGO_SCALE;
  SetSourceColor(cr, color);
  cairo_move_to(cr, x, baseline - layout_baseline);
  if (as_shapes) {
    pango_cairo_layout_path(cr, layout);
    cairo_fill(cr);
  } else {
    pango_cairo_show_layout(cr, layout);
  }
  g_object_unref(layout);
}

// Paints one word or space. Clamps come first and may drop or hold it, then an ellipsis may
// shorten it, and what is left is painted as shadows, text and decoration, in that order, so that
// shadows lie underneath. Decoration and shadows follow the shortened text, not the original.
void PageContainer::draw_text(litehtml::uint_ptr hdc,
                              const litehtml::tchar_t* text,
                              litehtml::uint_ptr handle,
                              litehtml::web_color color,
                              const litehtml::position& pos) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  PageFont* f = font(handle);
  if (!cr || !f || !text) return;
  if (!line_clamps_.empty()) {
    LineClamp& clamp = line_clamps_.back();
    // Lines below the clamp are dropped, lines above its last line fall through and are drawn at
    // once, and words on the last line are held back one at a time.
    if (pos.y >= clamp.bottom) return;
    if (pos.y >= clamp.last_top) {
      // A word of the last line shown waits for the next: the last of
      // them takes the ellipsis.
      std::optional<PendingWord> previous = std::move(clamp.last_word);
      clamp.last_word = PendingWord{text, handle, color, pos};
      if (previous) DrawHeldWord(cr, *previous);
      return;
    }
  }
  std::string shown = text;
  if (!ellipses_.empty()) {
    Ellipsis& ellipsis = ellipses_.back();
    // Once the ellipsis is out, the rest of the line is swallowed until the entry is popped from
    // the stack.
    if (ellipsis.drawn) return;
    if (ellipsis.always || pos.x + text_width(text, handle) > ellipsis.right) {
      // The characters that fit before the ellipsis, then the ellipsis.
      static const char kEllipsis[] = "\xE2\x80\xA6";
      // Room for the text once the ellipsis has its place. With the right edge at 100, the word at
      // 60 and an ellipsis 12 wide, 28 remain: of letters 10 wide two fit (20), and the third
      // would make 30. With no room at all, the ellipsis stands alone.
      int room = ellipsis.right - pos.x - text_width(kEllipsis, handle);
      size_t end = 0;
      for (const char* c = text; *c;) {
        const char* next = g_utf8_next_char(c);
        size_t length = static_cast<size_t>(next - text);
        // The whole prefix is measured each time, not the single character, because kerning and
        // joined letters make the width of a text differ from the sum of its parts.
        if (text_width(std::string(text, length).c_str(), handle) > room) break;
        end = length;
        c = next;
      }
      shown = std::string(text, end) + kEllipsis;
      ellipsis.drawn = true;
    }
  }
  cairo_save(cr);
  ApplyClips(cr);
  // The engine gives the box of the text, whose height is ascent plus descent, so the baseline
  // lies one descent above its bottom.
  int baseline = pos.bottom() - f->descent;
  if (text_shadows_ && !text_shadows_->empty()) {
    struct Run {
      PageContainer* self;
      const std::string* text;
      litehtml::uint_ptr font;
      int x, baseline;
    } run{this, &shown, handle, pos.x, baseline};
    litehtml::position box = pos;
    // The box may be narrower than the text drawn in it, and a shadow sized by the box alone would
    // be cut off.
    box.width = std::max(box.width, text_width(shown.c_str(), handle));
    PaintTextShadows(
        cr, box, *text_shadows_,
        [](cairo_t* target, double dx, double dy, const litehtml::web_color& c,
           void* closure) {
          // The callback captures nothing and gets all it needs through `closure`, which points at
          // a local of draw_text and is valid only during this call.
          auto* r = static_cast<Run*>(closure);
          cairo_save(target);
          cairo_translate(target, dx, dy);
          // Mends words read twice from a PDF: a shadow is no text.
          const bool pdf = cairo_surface_get_type(cairo_get_target(target)) ==
                           CAIRO_SURFACE_TYPE_PDF;
          r->self->DrawTextAt(target, *r->text, r->font, c, r->x, r->baseline,
                              pdf);
          cairo_restore(target);
        },
        &run);
  }
  DrawTextAt(cr, shown, handle, color, pos.x, baseline);
  if (f->decoration) {
    int width = text_width(shown.c_str(), handle);
    double t = f->underline_thickness;
    SetSourceColor(cr, color);
    auto line = [&](int y) {
      cairo_rectangle(cr, pos.x, y, width, t);
      cairo_fill(cr);
    };
    // Underline and strikethrough stay at least one pixel off the baseline, even in tiny fonts
    // whose distances round to 0. Several decorations may be set at once, so the tests do not
    // exclude each other.
    if (f->decoration & litehtml::font_decoration_underline)
      line(baseline + std::max(1, f->underline_position));
    if (f->decoration & litehtml::font_decoration_linethrough)
      line(baseline - std::max(1, f->strikethrough_position));
    if (f->decoration & litehtml::font_decoration_overline)
      line(baseline - f->ascent);
  }
  cairo_restore(cr);
}

// Cuts a word into pieces no wider than `width`, for text with no other place to break. Joined
// again the pieces give the text back unchanged; an empty text gives none. A single cluster wider
// than `width` becomes a piece of its own, so callers must expect a piece that overflows.
std::vector<std::string> PageContainer::SplitToWidth(const std::string& text,
                                                    litehtml::uint_ptr font,
                                                    int width) {
  std::vector<std::string> pieces;
  const int length = static_cast<int>(text.size());
  const int chars = static_cast<int>(g_utf8_strlen(text.c_str(), length));
  // One more than there are characters: pango also describes the position after the last one.
  std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
  pango_get_log_attrs(text.c_str(), length, -1, nullptr, attrs.data(),
                      chars + 1);
  // Cut only between grapheme clusters (an accent stays on its letter),
  // each measured once: a long word costs its length, not its square.
  size_t start = 0, cluster = 0;
  int used = 0;
  const char* c = text.c_str();
  for (int i = 1; i <= chars; ++i) {
    c = g_utf8_next_char(c);
    if (i < chars && !attrs[i].is_cursor_position) continue;
    size_t end = static_cast<size_t>(c - text.c_str());
    int w = text_width(text.substr(cluster, end - cluster).c_str(), font);
    // The cut goes before the cluster that does not fit. With a width of 30 and clusters of 12,
    // two make 24 and the third would make 36, so the piece ends after two. Requiring a cluster
    // already in the piece prevents empty pieces.
    if (used + w > width && cluster > start) {
      pieces.push_back(text.substr(start, cluster - start));
      start = cluster;
      used = 0;
    }
    used += w;
    cluster = end;
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

// From here on, text at or below `last_top` is held back until EndLineClamp, which must follow for
// the last word to appear. Clamps nest, and draw_text looks only at the innermost.
void PageContainer::BeginLineClamp(int last_top, int bottom, int right) {
  line_clamps_.push_back({last_top, bottom, right, std::nullopt});
}

void PageContainer::EndLineClamp(cairo_t* cr) {
  if (line_clamps_.empty()) return;
  LineClamp clamp = std::move(line_clamps_.back());
  line_clamps_.pop_back();
  if (clamp.last_word) {
    // The held word gets the ellipsis whether it would fit or not, since being cut after this line
    // is the reason for it. The entry is popped right after, so it touches no other text.
    ellipses_.push_back({clamp.right, false, true});
    DrawHeldWord(cr, *clamp.last_word);
    ellipses_.pop_back();
  }
}

void PageContainer::DrawHeldWord(cairo_t* cr, const PendingWord& word) {
  // Drawn outside the clamp that held it, which must not hold it again.
  std::vector<LineClamp> clamps;
  // All clamps are set aside, not just the innermost, and put back afterwards with the words they
  // hold. Otherwise draw_text would store the word again instead of drawing it.
  clamps.swap(line_clamps_);
  draw_text(reinterpret_cast<litehtml::uint_ptr>(cr), word.text.c_str(),
            word.font, word.color, word.pos);
  line_clamps_.swap(clamps);
}

// Cuts a text into the pieces between which a line may break. Each white space character is
// reported on its own, in its place between the words. The strings passed to the callbacks are
// temporaries and must be copied if kept. The two saw_ flags are only ever raised here, so one
// text containing such characters marks the whole container.
void PageContainer::split_text(
    const char* text,
    const std::function<void(const litehtml::tchar_t*)>& on_word,
    const std::function<void(const litehtml::tchar_t*)>& on_space) {
  auto word = [&](const char* start, const char* end) {
    if (start == end) return;
    bool ascii = true;
    for (const char* c = start; c < end && ascii; ++c)
      ascii = !(static_cast<unsigned char>(*c) & 0x80);
    // Plain ASCII, the common case, skips the costly Unicode analysis and has only the hyphen rule
    // below to follow.
    if (!ascii) {
      if (!saw_right_to_left_text_)
        saw_right_to_left_text_ = HasRightToLeftText(
            std::string_view(start, static_cast<size_t>(end - start)));
      if (!saw_hyphens_or_tabs_)
        saw_hyphens_or_tabs_ =
            std::string_view(start, static_cast<size_t>(end - start))
                .find("\xC2\xAD") != std::string_view::npos;
      // Scripts written without spaces (Chinese, Japanese, Thai...) break
      // between their characters and words, and no line starts with a
      // closing mark: the Unicode line-breaking opportunities.
      int length = static_cast<int>(end - start);
      int chars = static_cast<int>(g_utf8_strlen(start, length));
      std::vector<PangoLogAttr> attrs(static_cast<size_t>(chars) + 1);
      pango_get_log_attrs(start, length, -1, nullptr, attrs.data(), chars + 1);
      const char* from = start;
      const char* c = g_utf8_next_char(start);
      for (int i = 1; i < chars; ++i, c = g_utf8_next_char(c)) {
        // Position i lies before character i, so the piece handed over ends just ahead of it. The
        // loop leaves out the end of the word, because the last piece is sent after it.
        if (!attrs[i].is_line_break) continue;
        on_word(std::string(from, c).c_str());
        from = c;
      }
      on_word(std::string(from, end).c_str());
      return;
    }
    // A hyphen inside a word allows a break after it when a letter
    // follows: "well-|known", "a--|b", but not "md-4", "-5" or "x-".
    const char* from = start;
    for (const char* c = start + 1; c < end; ++c) {
      // The last condition keeps a leading hyphen on its word: in "-x" the hyphen is the first
      // character and no cut is made. In "a-b" the cut comes before the b, and the hyphen stays on
      // the earlier line.
      if (c[-1] == '-' && g_ascii_isalpha(*c) && c - 1 > start) {
        on_word(std::string(from, c).c_str());
        from = c;
      }
    }
    on_word(std::string(from, end).c_str());
  };
  const char* start = text;
  for (const char* c = text; *c; ++c) {
    if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r' || *c == '\f') {
      word(start, c);
      if (*c == '\t') saw_hyphens_or_tabs_ = true;
      const char space[2] = {*c, 0};
      on_space(space);
      start = c + 1;
    }
  }
  word(start, start + strlen(start));
}

int PageContainer::pt_to_px(int pt) const {
  // CSS has 96 pixels and 72 points to the inch: 12pt gives 16, and 10pt gives 13.33, rounded to
  // 13.
  return static_cast<int>(std::lround(pt * 96.0 / 72.0));
}

int PageContainer::get_default_font_size() const { return 16; }

const litehtml::tchar_t* PageContainer::get_default_font_name() const {
  return "sans-serif";
}

void PageContainer::draw_list_marker(litehtml::uint_ptr hdc,
                                     const litehtml::list_marker& marker) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  if (!cr) return;
  cairo_save(cr);
  ApplyClips(cr);
  if (!marker.image.empty()) {
    std::string url = ResolveUrl(marker.image, marker.baseurl);
    // A marker image is painted at its natural size at the marker's corner. When it is missing or
    // broken, control falls through to the ordinary shape, so the item is not left without a
    // marker.
    if (cairo_surface_t* image = FindImage(url).surface) {
      cairo_set_source_surface(cr, image, marker.pos.x, marker.pos.y);
      cairo_paint(cr);
      cairo_restore(cr);
      return;
    }
  }
  const litehtml::position& p = marker.pos;
  SetSourceColor(cr, marker.color);
  switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
      cairo_set_line_width(cr, 1);
      // The radius is half a pixel short because the stroke is one pixel wide and centred on the
      // path: in a box 8 wide, radius 3.5 puts its outer edge at 4.
      cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0,
                std::max(1.0, p.width / 2.0 - 0.5), 0, 2 * G_PI);
      cairo_stroke(cr);
      break;
    case litehtml::list_style_type_disc:
      cairo_arc(cr, p.x + p.width / 2.0, p.y + p.height / 2.0,
                std::max(1.0, p.width / 2.0), 0, 2 * G_PI);
      cairo_fill(cr);
      break;
    case litehtml::list_style_type_square:
      cairo_rectangle(cr, p.x, p.y, p.width, p.height);
      cairo_fill(cr);
      break;
    case litehtml::list_style_type_none:
      break;
    default:
      // Numbered markers are drawn by the engine as text; nothing to add.
      break;
  }
  cairo_restore(cr);
}

// Makes `src` absolute against `baseurl`, or against the page's base when that is null or empty.
// From a base ending in /a/b.html, c.png comes out as /a/c.png. An empty `src` gives the base
// itself, and whatever cannot be parsed comes back as it was, so there is no sign of failure.
std::string PageContainer::ResolveUrl(const std::string& src,
                                      const char* baseurl) const {
  std::string base = baseurl && *baseurl ? baseurl : base_url_;
  if (src.empty()) return base;
  if (src.rfind("data:", 0) == 0 || base.empty()) return src;
  GError* error = nullptr;
  GUri* base_uri = g_uri_parse(base.c_str(), G_URI_FLAGS_NONE, &error);
  if (!base_uri) {
    g_clear_error(&error);
    return src;
  }
  GUri* resolved = g_uri_parse_relative(base_uri, src.c_str(),
                                        G_URI_FLAGS_NONE, &error);
  g_uri_unref(base_uri);
  if (!resolved) {
    g_clear_error(&error);
    return src;
  }
  gchar* text = g_uri_to_string(resolved);
  std::string out = text;
  g_free(text);
  g_uri_unref(resolved);
  return out;
}

// Decodes `bytes` and stores the picture under `url`, replacing any earlier one, whose surface is
// released here. False means that the bytes gave no picture.
bool PageContainer::AddImage(const std::string& url, const std::string& bytes) {
  auto old = images_.find(url);
  if (old != images_.end()) {
    if (old->second.surface) cairo_surface_destroy(old->second.surface);
    images_.erase(old);
  }
  Image image;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool ok = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(),
      nullptr);
  // The close stands before the && so that it runs even after a failed write: a loader has to be
  // closed before its last reference goes. It also reports data that ended too early.
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (pixbuf) {
    image.width = gdk_pixbuf_get_width(pixbuf);
    image.height = gdk_pixbuf_get_height(pixbuf);
    image.surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width,
                                   image.height);
    cairo_t* cr = cairo_create(image.surface);
    gdk_cairo_set_source_pixbuf(cr, pixbuf, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
  }
  // The pixbuf belongs to the loader, so this has to wait until its pixels are copied to the
  // surface.
  g_object_unref(loader);
  // A broken image is remembered too, so it is not fetched again.
  images_[url] = image;
  return image.surface != nullptr;
}

// The client's images take precedence over those stored here. The struct is a plain copy without a
// reference of its own to the surface, so callers must not destroy it, and must not keep it past a
// new AddImage for the same URL.
PageContainer::Image PageContainer::FindImage(const std::string& url) {
  if (cairo_surface_t* fetched = client_->FetchedImage(url)) {
    return {fetched, cairo_image_surface_get_width(fetched),
            cairo_image_surface_get_height(fetched)};
  }
  auto it = images_.find(url);
  return it == images_.end() ? Image() : it->second;
}

cairo_surface_t* PageContainer::GetImage(const std::string& url) {
  return FindImage(url).surface;
}

void PageContainer::load_image(const litehtml::tchar_t* src,
                               const litehtml::tchar_t* baseurl,
                               bool redraw_on_ready) {
  // A gradient is painted, never fetched (nor one a variable brought in).
  if (src && (IsGradientImage(src) || std::strstr(src, "gradient("))) return;
  std::string url = ResolveUrl(src ? src : "", baseurl);
  // A URL that failed before is in images_ as well, with an empty entry, and so is not asked for
  // again.
  if (url.empty() || images_.count(url) || client_->FetchedImage(url)) return;
  std::string bytes;
  if (client_->FetchResource(url, &bytes)) {
    AddImage(url, bytes);
  } else {
    images_[url] = Image();
  }
}

void PageContainer::get_image_size(const litehtml::tchar_t* src,
                                   const litehtml::tchar_t* baseurl,
                                   litehtml::size& sz) {
  if (src && (IsGradientImage(src) || std::strstr(src, "gradient("))) {
    sz.width = sz.height = 0;  // sized by the box it paints
    return;
  }
  Image image = FindImage(ResolveUrl(src ? src : "", baseurl));
  sz.width = image.width;
  sz.height = image.height;
}

void SetSourceColor(cairo_t* cr, const litehtml::web_color& c) {
  cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                        c.alpha / 255.0);
}

// Adds the outline to the current path without painting it. A box without area adds nothing: a
// cairo_clip that follows on an empty path hides everything, which is what a clip to an empty box
// should do.
void AddRoundedRect(cairo_t* cr, double x, double y, double w, double h,
                    const litehtml::border_radiuses& r) {
  if (w <= 0 || h <= 0) return;
  bool rounded = r.top_left_x || r.top_right_x || r.bottom_right_x ||
                 r.bottom_left_x;
  if (!rounded) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Radii that do not fit the box shrink all together, keeping their
  // proportions (a pill of 50rem radii has round ends, not elliptic ones).
  double f = 1;
  auto fit = [&](double sum, double room) {
    if (sum > room) f = std::min(f, room / sum);
  };
  // One factor for all corners, from the tightest side. A box of 100 by 40 with radii of 800 has
  // sums of 1600; the factors are 0.0625 across and 0.025 down, and the smaller makes each radius
  // 20, half the height.
  fit(r.top_left_x + r.top_right_x, w);
  fit(r.bottom_left_x + r.bottom_right_x, w);
  fit(r.top_left_y + r.bottom_left_y, h);
  fit(r.top_right_y + r.bottom_right_y, h);
  // Each corner an elliptic arc around its centre, clockwise from the
  // top-left one.
  auto corner = [&](double rx, double ry, double cx_edge, double cy_edge,
                    double sx, double sy, double a0) {
    rx *= f;
    ry *= f;
    // A corner with either radius at 0 is square, and scaling by 0 would leave cairo with an
    // unusable matrix.
    if (rx <= 0 || ry <= 0) {
      cairo_line_to(cr, cx_edge, cy_edge);
      return;
    }
    // The unit circle is stretched into an ellipse through the matrix. Restoring it does not
    // disturb the arc, as cairo keeps path points in device space.
    cairo_save(cr);
    cairo_translate(cr, cx_edge + sx * rx, cy_edge + sy * ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, a0, a0 + G_PI / 2);
    cairo_restore(cr);
  };
  // Starts a fresh piece of path, so that the first arc is not joined by a line to whatever was
  // added before, such as the outer edge of a border ring.
  cairo_new_sub_path(cr);
  corner(r.top_left_x, r.top_left_y, x, y, 1, 1, G_PI);
  corner(r.top_right_x, r.top_right_y, x + w, y, -1, 1, 1.5 * G_PI);
  corner(r.bottom_right_x, r.bottom_right_y, x + w, y + h, -1, -1, 0);
  corner(r.bottom_left_x, r.bottom_left_y, x, y + h, 1, -1, G_PI / 2);
  cairo_close_path(cr);
}

namespace {

// `picture` drawn at `width` x `height` CSS pixels in the device pixels of
// `cr`; null when it would take more pixels than a decoded image may.
cairo_surface_t* RenderSvgTile(cairo_t* cr, const SvgPicture& picture,
                               int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  double sx = 1, sy = 1;
  // How many device pixels one unit takes each way; the signs are dropped as a mirrored page needs
  // no mirrored size. At a scale of 2, a picture of 100 by 50 is rendered at 200 by 100. The clamp
  // keeps extreme transforms from asking for absurd sizes.
  cairo_user_to_device_distance(cr, &sx, &sy);
  sx = std::clamp(std::fabs(sx), 0.01, 16.0);
  sy = std::clamp(std::fabs(sy), 0.01, 16.0);
  double w = std::ceil(width * sx), h = std::ceil(height * sy);
  if (w > ImageResourceContent::kMaxSide || h > ImageResourceContent::kMaxSide ||
      w * h > ImageResourceContent::kMaxPixels) {
    return nullptr;
  }
  cairo_surface_t* tile = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
  if (cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tile);
    return nullptr;
  }
  cairo_t* tile_cr = cairo_create(tile);
  picture.Draw(tile_cr, 0, 0, w, h);
  cairo_destroy(tile_cr);
  cairo_surface_flush(tile);
  return tile;
}

}  // namespace

// Paints one background layer in the order colour, then gradient or image, all inside the rounded
// clip box. A missing image leaves the colour showing.
void PageContainer::draw_background(litehtml::uint_ptr hdc,
                                    const litehtml::background_paint& bg) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  if (!cr) return;
  // Mends images missing from PDFs printed without backgrounds: the
  // engine draws an <img> as a background of its box.
  if (skip_backgrounds_ &&
      !(content_image_ && !bg.image.empty() && bg.image == content_image_))
    return;
  cairo_save(cr);
  ApplyClips(cr);
  AddRoundedRect(cr, bg.clip_box.x, bg.clip_box.y, bg.clip_box.width,
                 bg.clip_box.height, bg.border_radius);
  cairo_clip(cr);
  if (bg.color.alpha) {
    SetSourceColor(cr, bg.color);
    cairo_paint(cr);
  }
  if (IsGradientImage(bg.image)) {
    PaintGradient(cr, bg.image, bg.origin_box, this);
    cairo_restore(cr);
    return;
  }
  Image image = bg.image.empty()
                    ? Image()
                    : FindImage(ResolveUrl(bg.image, bg.baseurl.c_str()));
  cairo_surface_t* tile = nullptr;
  if (SvgPicture* picture = SvgPicture::FromSurface(image.surface)) {
    // An SVG is drawn afresh at the size shown (in device pixels), not
    // scaled from its pixels at the natural size.
    tile = RenderSvgTile(cr, *picture, bg.image_size.width,
                         bg.image_size.height);
    // Only the local copy is pointed at the tile; the stored image is untouched. Without a tile
    // the picture's own surface is scaled like any bitmap.
    if (tile) {
      image.surface = tile;
      image.width = cairo_image_surface_get_width(tile);
      image.height = cairo_image_surface_get_height(tile);
    }
  }
  if (image.surface && bg.image_size.width > 0 && bg.image_size.height > 0) {
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.surface);
    cairo_matrix_t m;
    // A pattern matrix leads from the page to the image, the reverse of drawing. An image 200 wide
    // shown at 100 gets a scale of 2: position_x maps to 0, and position_x + 100 maps to 200. The
    // translation is added second so that it applies first.
    cairo_matrix_init_scale(&m,
                            static_cast<double>(image.width) /
                                bg.image_size.width,
                            static_cast<double>(image.height) /
                                bg.image_size.height);
    cairo_matrix_translate(&m, -bg.position_x, -bg.position_y);
    cairo_pattern_set_matrix(pattern, &m);
    double x = bg.position_x, y = bg.position_y;
    double w = bg.image_size.width, h = bg.image_size.height;
    // The pattern is anchored at the image position in each case; what changes is the area filled.
    // Repeating along an axis widens it to the clip box on that axis, and the other axis keeps the
    // height or width of a single image.
    switch (bg.repeat) {
      case litehtml::background_repeat_repeat:
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        x = bg.clip_box.x;
        y = bg.clip_box.y;
        w = bg.clip_box.width;
        h = bg.clip_box.height;
        break;
      case litehtml::background_repeat_repeat_x:
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        x = bg.clip_box.x;
        w = bg.clip_box.width;
        break;
      case litehtml::background_repeat_repeat_y:
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        y = bg.clip_box.y;
        h = bg.clip_box.height;
        break;
      case litehtml::background_repeat_no_repeat:
        break;
    }
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
  }
  // Released only after the pattern that referred to it is done. Images from FindImage are
  // borrowed and are not released here.
  if (tile) cairo_surface_destroy(tile);
  cairo_restore(cr);
}

// Takes one of three ways: a stroke along the curve for uniform rounded dots and dashes, a single
// ring for other uniform borders that are rounded or solid, and otherwise four separate sides.
// Square corners are all the last way knows.
void PageContainer::draw_borders(litehtml::uint_ptr hdc,
                                 const litehtml::borders& borders,
                                 const litehtml::position& pos, bool root) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  if (!cr) return;
  const litehtml::border* sides[4] = {&borders.top, &borders.right,
                                      &borders.bottom, &borders.left};
  auto visible = [](const litehtml::border& b) {
    return b.width > 0 && b.style != litehtml::border_style_none &&
           b.style != litehtml::border_style_hidden && b.color.alpha;
  };
  bool any = false;
  for (auto* s : sides) any = any || visible(*s);
  if (!any) return;
  cairo_save(cr);
  ApplyClips(cr);
  const litehtml::border_radiuses& r = borders.radius;
  bool same = true;
  for (auto* s : sides) {
    same = same && s->width == borders.top.width &&
           s->style == borders.top.style &&
           s->color.red == borders.top.color.red &&
           s->color.green == borders.top.color.green &&
           s->color.blue == borders.top.color.blue &&
           s->color.alpha == borders.top.color.alpha;
  }
  bool rounded = r.top_left_x || r.top_right_x || r.bottom_left_x ||
                 r.bottom_right_x;
  if (same && rounded && (borders.top.style == litehtml::border_style_dotted ||
                          borders.top.style == litehtml::border_style_dashed)) {
    PaintRoundedStyledBorder(cr, pos, r, borders.top.width, borders.top.style,
                             borders.top.color);
    cairo_restore(cr);
    return;
  }
  if (same && (rounded || borders.top.style == litehtml::border_style_solid)) {
    // One ring between the outer and the inner edge.
    litehtml::border_radiuses inner = r;
    litehtml::margins m;
    m.left = m.right = m.top = m.bottom = borders.top.width;
    inner -= m;
    // With the even-odd rule the area inside both outlines is left out, and only the ring is
    // filled. When the borders use up the box, say 5 on each side of a box 10 wide, the inner
    // outline is empty and the whole box is filled.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    AddRoundedRect(cr, pos.x, pos.y, pos.width, pos.height, r);
    int w = borders.top.width;
    AddRoundedRect(cr, pos.x + w, pos.y + w, pos.width - 2 * w,
                   pos.height - 2 * w, inner);
    SetSourceColor(cr, borders.top.color);
    cairo_fill(cr);
    cairo_restore(cr);
    return;
  }
  // Side by side: each a trapezoid meeting its neighbours at the corners.
  double x0 = pos.x, y0 = pos.y, x1 = pos.right(), y1 = pos.bottom();
  double lt = borders.left.width, rt = borders.right.width;
  double tp = borders.top.width, bt = borders.bottom.width;
  struct Side {
    const litehtml::border* b;
    double pts[8];
    bool horizontal;
  } quads[4] = {
      {&borders.top, {x0, y0, x1, y0, x1 - rt, y0 + tp, x0 + lt, y0 + tp}, true},
      {&borders.right, {x1, y0, x1, y1, x1 - rt, y1 - bt, x1 - rt, y0 + tp}, false},
      {&borders.bottom, {x1, y1, x0, y1, x0 + lt, y1 - bt, x1 - rt, y1 - bt}, true},
      {&borders.left, {x0, y1, x0, y0, x0 + lt, y0 + tp, x0 + lt, y1 - bt}, false},
  };
  for (const Side& q : quads) {
    if (!visible(*q.b)) continue;
    litehtml::web_color color = q.b->color;
    bool dark = false;
    switch (q.b->style) {
      case litehtml::border_style_inset:
      case litehtml::border_style_groove:
        // Light is taken to come from the top left: a sunken border is dark on the top and left, a
        // raised one on the bottom and right. The sides are told apart by address, as equal values
        // would not do.
        dark = q.b == &borders.top || q.b == &borders.left;
        break;
      case litehtml::border_style_outset:
      case litehtml::border_style_ridge:
        dark = q.b == &borders.bottom || q.b == &borders.right;
        break;
      default:
        break;
    }
    if (dark) {
      // Two thirds of each channel, so 255 becomes 170; black stays black and shows no relief.
      color.red = color.red * 2 / 3;
      color.green = color.green * 2 / 3;
      color.blue = color.blue * 2 / 3;
    }
    SetSourceColor(cr, color);
    if (q.b->style == litehtml::border_style_dotted ||
        q.b->style == litehtml::border_style_dashed ||
        q.b->style == litehtml::border_style_double) {
      PaintStyledBorderSide(cr, q.pts, q.b->width, q.b->style, color);
      continue;
    }
    cairo_move_to(cr, q.pts[0], q.pts[1]);
    for (int i = 2; i < 8; i += 2) cairo_line_to(cr, q.pts[i], q.pts[i + 1]);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void PageContainer::set_caption(const litehtml::tchar_t* caption) {
  client_->OnTitle(caption ? caption : "");
}

void PageContainer::set_base_url(const litehtml::tchar_t* base_url) {
  // Resolved against the base known so far, so a relative base works too. An empty one is ignored
  // and does not clear what was set.
  if (base_url && *base_url) base_url_ = ResolveUrl(base_url);
}

void PageContainer::link(const std::shared_ptr<litehtml::document>& doc,
                         const litehtml::element::ptr& el) {}

void PageContainer::on_anchor_click(const litehtml::tchar_t* url,
                                    const litehtml::element::ptr& el) {
  client_->OnAnchorClick(ResolveUrl(url ? url : ""));
}

void PageContainer::set_cursor(const litehtml::tchar_t* cursor) {
  client_->OnCursor(cursor ? cursor : "auto");
}

// Changes the text in place; its length in bytes may change with it. Capitalizing touches the
// first character only, so the engine is expected to hand over one word at a time. Other values
// leave the text alone.
void PageContainer::transform_text(litehtml::tstring& text,
                                   litehtml::text_transform tt) {
  if (text.empty()) return;
  gchar* out = nullptr;
  switch (tt) {
    case litehtml::text_transform_uppercase:
      out = g_utf8_strup(text.c_str(), text.size());
      break;
    case litehtml::text_transform_lowercase:
      out = g_utf8_strdown(text.c_str(), text.size());
      break;
    case litehtml::text_transform_capitalize: {
      const gchar* next = g_utf8_next_char(text.c_str());
      gchar* first = g_utf8_strup(text.c_str(), next - text.c_str());
      text = std::string(first) + std::string(next);
      g_free(first);
      return;
    }
    default:
      return;
  }
  text = out;
  g_free(out);
}

void PageContainer::import_css(litehtml::tstring& text,
                               const litehtml::tstring& url,
                               litehtml::tstring& baseurl) {
  // The engine unwraps url(...) but hands a bare string import over with
  // its quotes.
  std::string target = url;
  if (target.size() >= 2 && (target.front() == '"' || target.front() == '\'') &&
      target.back() == target.front()) {
    target = target.substr(1, target.size() - 2);
  }
  std::string resolved = ResolveUrl(target, baseurl.c_str());
  // The order matters: the text is fetched first, then `baseurl` becomes the sheet's own address
  // so that URLs inside it resolve from there, and the web fonts read the finished text with that
  // same base.
  client_->OnImportCss(resolved, &text);
  baseurl = resolved;
  web_fonts_->AddStyleSheet(text, resolved);
}

// Only records the clip. Nothing reaches cairo until a painting call runs ApplyClips, so the set
// and del calls have to balance. An axis that is not valid is left unbounded.
void PageContainer::set_clip(const litehtml::position& pos,
                             const litehtml::border_radiuses& radius,
                             bool valid_x, bool valid_y) {
  clips_.push_back({pos, radius, valid_x, valid_y});
}

void PageContainer::del_clip() {
  if (!clips_.empty()) clips_.pop_back();
}

// Narrows the clip of `cr` to the overlap of all recorded boxes. Cairo cannot widen a clip again,
// so callers save the state before and restore it afterwards.
void PageContainer::ApplyClips(cairo_t* cr) {
  for (const Clip& clip : clips_) {
    double x = clip.box.x, y = clip.box.y;
    double w = clip.box.width, h = clip.box.height;
    if (!clip.valid_x) {
      x = -1e6;
      w = 2e6;
    }
    if (!clip.valid_y) {
      y = -1e6;
      h = 2e6;
    }
    AddRoundedRect(cr, x, y, w, h, clip.radius);
    cairo_clip(cr);
  }
}

// Puts the present clips on `cr` for good and starts an empty list, so that painting inside,
// perhaps under another transform, does not apply them a second time in the wrong place. The
// caller saves and restores `cr` around the pair, since EndClipIsolation restores only the list.
void PageContainer::BeginClipIsolation(cairo_t* cr) {
  ApplyClips(cr);
  isolated_clips_.push_back(std::move(clips_));
  // A vector that was moved from has no promised content, so it is emptied explicitly.
  clips_.clear();
}

void PageContainer::EndClipIsolation() {
  if (isolated_clips_.empty()) return;
  // Clips recorded inside and not removed are dropped here, as the outer list replaces them.
  clips_ = std::move(isolated_clips_.back());
  isolated_clips_.pop_back();
}

// Lets the client paint a nested page or the like inside the content box. The clip is set before
// the call, and the restore afterwards undoes whatever the client did to the state. An empty box
// skips the client altogether.
void PageContainer::PaintEmbeddedContent(
    Element* owner, cairo_t* cr, const litehtml::position& content_box) {
  if (!owner || content_box.width <= 0 || content_box.height <= 0) return;
  cairo_save(cr);
  ApplyClips(cr);
  cairo_rectangle(cr, content_box.x, content_box.y, content_box.width,
                  content_box.height);
  cairo_clip(cr);
  client_->PaintEmbeddedContent(owner, cr, content_box);
  cairo_restore(cr);
}

void PageContainer::get_client_rect(litehtml::position& client) const {
  client = litehtml::position(0, 0, viewport_width_, viewport_height_);
}

// The tag name alone decides what is made; the attributes are not looked at here.
std::shared_ptr<litehtml::element> PageContainer::create_element(
    const litehtml::tchar_t* tag_name, const litehtml::string_map& attributes,
    const std::shared_ptr<litehtml::document>& doc) {
  return CreateLayoutTag(tag_name ? tag_name : "", doc);
}

void PageContainer::get_media_features(litehtml::media_features& media) const {
  media.type = print_media_ ? litehtml::media_type_print
                            : litehtml::media_type_screen;
  media.width = viewport_width_;
  media.height = viewport_height_;
  media.device_width = viewport_width_;
  media.device_height = viewport_height_;
  media.color = 8;
  media.monochrome = 0;
  media.color_index = 256;
  // In dots per inch, where 96 stands for a scale of 1: a device scale of 2 gives 192, and
  // fractions are cut off.
  media.resolution = static_cast<int>(96 * device_scale_);
}

void PageContainer::get_language(litehtml::tstring& language,
                                 litehtml::tstring& culture) const {
  language = "en";
  culture = "";
}

}  // namespace blink
