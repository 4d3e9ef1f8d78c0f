/*
 * Reads CSS decoration values and paints them with cairo: shadows, background layers, border
 * images, outlines and styled borders, along with the placing of object-fit content.
 * LonghandDeclarations rewrites a declaration into private per-layer properties while styles are
 * read; LayerList later takes these back from the element for loading and painting. Blurred box
 * shadows go through a mask cache held per thread, which owns the surfaces it hands out. Layers
 * and shadows are listed top first in CSS, so the painters walk their lists backwards.
 */
#include "blink/renderer/core/layout/box_decorations.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>

#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/flex_layout.h"
#include "blink/renderer/core/layout/page_container.h"
#include "blink/renderer/core/layout/text_breaking.h"
#include "blink/renderer/platform/graphics/blur.h"

namespace blink {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = g_ascii_tolower(c);
  return out;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && g_ascii_isspace(s[b])) ++b;
  while (e > b && g_ascii_isspace(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  for (std::string_view part : SplitCssTopLevel(s, sep)) out.push_back(Trim(part));
  return out;
}

// A length of `el`'s style in pixels (percentages of `base`).
std::optional<double> Length(const litehtml::element& el,
                             const std::string& token, int base = 0) {
  // ResolveCssLength fills an int, so the result is a whole number of pixels although its type is
  // double. A bare 0 needs no unit and is answered before asking.
  int out = 0;
  if (token == "0") return 0.0;
  if (!ResolveCssLength(el, token.c_str(), base, &out)) return std::nullopt;
  return out;
}

// Looks at the first character alone: 12px, .5em and -3% pass, and whether the unit makes sense is
// left to Length.
bool IsLengthToken(const std::string& token) {
  if (token.empty()) return false;
  char c = token[0];
  return g_ascii_isdigit(c) || c == '.' || c == '-' || c == '+';
}

std::optional<litehtml::web_color> Colour(litehtml::element& el,
                                          const std::string& token) {
  std::string lower = Lower(token);
  if (lower == "currentcolor")
    return el.get_color("color", true, litehtml::web_color(0, 0, 0));
  // The engine takes any word for a colour; only names it knows are.
  if (g_ascii_isalpha(lower[0]) && lower.find('(') == std::string::npos &&
      lower != "transparent" &&
      litehtml::web_color::resolve_name(lower.c_str(), el.get_document()->container())
          .empty()) {
    // A word without a bracket must be a known name, so "foo" in a shadow is refused here. Values
    // such as #abc or rgb(...) go past this test to ParseCssColor.
    return std::nullopt;
  }
  litehtml::web_color color;
  if (!ParseCssColor(token, el.get_document()->container(), &color))
    return std::nullopt;
  return color;
}

// --- Blurring -----------------------------------------------------------

// The pixels per CSS pixel `cr` paints at (its scale), so masks are made
// at the resolution they are shown at.
double DeviceScale(cairo_t* cr) {
  // The length of a transformed unit vector, which gives the right scale under rotation too.
  double dx = 1, dy = 0;
  cairo_user_to_device_distance(cr, &dx, &dy);
  double scale = std::hypot(dx, dy);
  // A vector surface (a PDF) counts in points: what is rasterized for it
  // goes at its raster resolution (the printer's, when one was chosen).
  cairo_surface_t* target = cairo_get_target(cr);
  // At a fallback resolution of 144 a PDF doubles the scale, since 144 / 72 is 2.
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_PDF) {
    double x_ppi = 72, y_ppi = 72;
    cairo_surface_get_fallback_resolution(target, &x_ppi, &y_ppi);
    scale *= std::max(x_ppi, y_ppi) / 72;
  }
  // At least 1, so a page zoomed out still gets masks at CSS resolution; at most 4, because the
  // pixels of a mask grow with the square of the scale.
  return std::clamp(scale, 1.0, 4.0);
}

// How far a blur of `blur` CSS pixels reaches past the shape's edge.
int BlurMargin(double blur) { return static_cast<int>(std::ceil(blur * 1.5)) + 1; }

// Width, height and blur in quarter pixels, the scale in hundredths, the eight radii and the hole
// flag. Whatever changes a mask's pixels has to be in here, or two shapes would share one mask.
// Arrays compare element by element, which gives std::map its order.
struct MaskKey {
  std::array<int, 13> v;
  bool operator<(const MaskKey& o) const { return v < o.v; }
};

// Blurred shadow masks by size: a page of many cards of one size blurs
// once. Dropped whole when they take more than kMaskCacheBytes.
class MaskCache {
 public:
  static constexpr size_t kMaskCacheBytes = 32 << 20;
  ~MaskCache() { Clear(); }
  // The pointer stays the cache's own. It is good only until the next Add, which may clear
  // everything, so use it before asking for another mask.
  cairo_surface_t* Find(const MaskKey& key) {
    auto it = masks_.find(key);
    return it == masks_.end() ? nullptr : it->second;
  }
  // Takes ownership of `mask`. The key must not be in the map yet: overwriting an entry would lose
  // the old surface without destroying it. ShadowMask keeps to this by calling Find first.
  void Add(const MaskKey& key, cairo_surface_t* mask) {
    size_t bytes = static_cast<size_t>(cairo_image_surface_get_stride(mask)) *
                   cairo_image_surface_get_height(mask);
    // Cleared before the insertion, so the new mask survives even when it alone exceeds the limit
    // and its caller can still paint with it.
    if (bytes_ + bytes > kMaskCacheBytes) Clear();
    masks_[key] = mask;
    bytes_ += bytes;
  }

 private:
  void Clear() {
    for (auto& [key, mask] : masks_) cairo_surface_destroy(mask);
    masks_.clear();
    bytes_ = 0;
  }
  std::map<MaskKey, cairo_surface_t*> masks_;
  size_t bytes_ = 0;
};

MaskCache& Masks() {
  // One cache for each thread, so no lock is needed; its destructor frees the masks when the
  // thread ends.
  thread_local MaskCache cache;
  return cache;
}

// Masks larger than this are not blurred: the shadow is drawn sharp.
constexpr double kMaxMaskPixels = 16e6;

// A mask of a rounded rectangle `w` x `h` at (margin, margin) in a
// surface `margin` larger on each side, blurred; `hole` inverts it (the
// shape of an inset shadow: all but the rectangle). Owned by the cache.
cairo_surface_t* ShadowMask(double w, double h,
                            const litehtml::border_radiuses& r, double blur,
                            double scale, bool hole) {
  // A blur of 10 gives a margin of 16. A box 100 wide at scale 2 then needs a surface (100 + 32) *
  // 2 = 264 pixels wide.
  int margin = BlurMargin(blur);
  double sw = std::ceil((w + 2 * margin) * scale);
  double sh = std::ceil((h + 2 * margin) * scale);
  // Null is an ordinary answer here, which the painters meet by drawing the shadow without blur.
  if (sw * sh > kMaxMaskPixels) return nullptr;
  // Rounding lets nearly equal sizes share a mask: widths of 100 and 100.1 both become 400.
  MaskKey key{{static_cast<int>(std::lround(w * 4)),
               static_cast<int>(std::lround(h * 4)), r.top_left_x, r.top_left_y,
               r.top_right_x, r.top_right_y, r.bottom_right_x, r.bottom_right_y,
               r.bottom_left_x, r.bottom_left_y,
               static_cast<int>(std::lround(blur * 4)),
               static_cast<int>(std::lround(scale * 100)), hole ? 1 : 0}};
  if (cairo_surface_t* found = Masks().Find(key)) return found;
  // Only coverage is stored. The colour comes in when the mask is painted, so shadows that differ
  // in colour alone use the same entry.
  cairo_surface_t* mask = cairo_image_surface_create(
      CAIRO_FORMAT_A8, static_cast<int>(sw), static_cast<int>(sh));
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return nullptr;
  }
  // From here on the drawing is in CSS pixels, and cairo scales it to the surface.
  cairo_surface_set_device_scale(mask, scale, scale);
  cairo_t* cr = cairo_create(mask);
  // With the even-odd rule the outer rectangle and the rounded one added below cancel where they
  // overlap, leaving the frame around the hole.
  if (hole) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, w + 2 * margin, h + 2 * margin);
  }
  AddRoundedRect(cr, margin, margin, w, h, r);
  cairo_fill(cr);
  cairo_destroy(cr);
  // CSS takes half the blur radius as the standard deviation. It is passed in surface pixels: a
  // blur of 10 at scale 2 gives 10.
  BlurImageSurface(mask, blur / 2 * scale, hole ? 255 : 0);
  Masks().Add(key, mask);
  return mask;
}

// The radii of a shadow's shape: a box's radii grown (shrunk) by the
// spread; square corners stay square.
litehtml::border_radiuses Spread(const litehtml::border_radiuses& r,
                                 double spread) {
  litehtml::border_radiuses out = r;
  int* values[8] = {&out.top_left_x,     &out.top_left_y,
                    &out.top_right_x,    &out.top_right_y,
                    &out.bottom_right_x, &out.bottom_right_y,
                    &out.bottom_left_x,  &out.bottom_left_y};
  // A radius of 8 with a spread of -10 stops at 0 instead of turning negative.
  for (int* v : values) {
    if (*v > 0) *v = std::max(0, static_cast<int>(std::lround(*v + spread)));
  }
  return out;
}

constexpr double kMaxShadowLength = 10000;

}  // namespace

// One bad item makes the whole list invalid, so the result is empty rather than partial. Within an
// item the order of colour, `inset` and lengths is free, and lengths are told apart by position:
// "inset 0 2px 4px red" gives x 0, y 2, blur 4. Text shadows take neither `inset` nor a spread.
std::vector<Shadow> ParseShadows(const litehtml::element& const_el,
                                 const char* value, bool text) {
  std::vector<Shadow> out;
  if (!value) return out;
  std::string all = Trim(value);
  if (all.empty() || Lower(all) == "none") return out;
  auto& el = const_cast<litehtml::element&>(const_el);
  for (const std::string& item : Split(all, ',')) {
    Shadow shadow;
    std::vector<double> lengths;
    bool colour = false;
    for (const std::string& token : Split(item, ' ')) {
      if (!text && Lower(token) == "inset") {
        if (shadow.inset) return {};
        shadow.inset = true;
      } else if (IsLengthToken(token)) {
        auto px = Length(el, token);
        if (!px || lengths.size() >= (text ? 3u : 4u)) return {};
        // A second colour in one item falls through to the last branch and voids the list.
        lengths.push_back(*px);
      } else if (auto c = Colour(el, token); c && !colour) {
        shadow.color = *c;
        colour = true;
      } else {
        return {};
      }
    }
    // The two offsets are required; blur and spread default to 0.
    if (lengths.size() < 2) return {};
    // Lengths past any screen are clamped: masks and margins are sized
    // from them.
    auto clamp = [](double v) { return std::clamp(v, -kMaxShadowLength, kMaxShadowLength); };
    shadow.x = clamp(lengths[0]);
    shadow.y = clamp(lengths[1]);
    shadow.blur = lengths.size() > 2 ? clamp(lengths[2]) : 0;
    shadow.spread = lengths.size() > 3 ? clamp(lengths[3]) : 0;
    if (shadow.blur < 0) return {};
    // Without a colour of its own the shadow takes the element's text colour, inherited if need
    // be.
    if (!colour) shadow.color = el.get_color("color", true, litehtml::web_color(0, 0, 0));
    out.push_back(shadow);
  }
  return out;
}

void PaintOuterShadows(cairo_t* cr, const litehtml::position& box,
                       const litehtml::border_radiuses& radius,
                       const std::vector<Shadow>& shadows) {
  if (!cr || box.width <= 0 || box.height <= 0) return;
  const double scale = DeviceScale(cr);
  // The first shadow is on top.
  for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
    const Shadow& s = *it;
    if (s.inset || !s.color.alpha) continue;
    // The spread counts on both sides: a box 100 wide with a spread of 5 casts a shape 110 wide
    // that starts 5 further left. A negative spread can leave nothing to draw.
    double w = box.width + 2 * s.spread, h = box.height + 2 * s.spread;
    if (w <= 0 || h <= 0) continue;
    double x = box.x + s.x - s.spread, y = box.y + s.y - s.spread;
    litehtml::border_radiuses r = Spread(radius, s.spread);
    cairo_save(cr);
    // Never under the box itself (a translucent box shows no shadow
    // through it).
    cairo_new_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    int margin = BlurMargin(s.blur);
    // This rectangle has to enclose both the box and the shadow with its blur, since whatever lies
    // outside it is clipped away. The box added next is cut out of it by the even-odd rule.
    cairo_rectangle(cr, std::min<double>(x, box.x) - margin,
                    std::min<double>(y, box.y) - margin,
                    std::max(w, double(box.width)) + std::abs(s.x) + 2 * margin +
                        2 * std::abs(s.spread),
                    std::max(h, double(box.height)) + std::abs(s.y) +
                        2 * margin + 2 * std::abs(s.spread));
    AddRoundedRect(cr, box.x, box.y, box.width, box.height, radius);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    SetSourceColor(cr, s.color);
    // Null for a shadow without blur, for a mask over the size limit and for a surface that could
    // not be made; all of them draw the plain shape.
    cairo_surface_t* mask =
        s.blur > 0 ? ShadowMask(w, h, r, s.blur, scale, false) : nullptr;
    if (mask) {
      // The shape sits at (margin, margin) inside the mask, hence the shift back. The cache keeps
      // the surface, so it is not destroyed here.
      cairo_mask_surface(cr, mask, x - margin, y - margin);
    } else {
      AddRoundedRect(cr, x, y, w, h, r);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }
}

// `box` is the area the shadows fall into, and everything is clipped to its rounded shape. What
// gets painted is the surroundings of a hole, not the hole.
void PaintInsetShadows(cairo_t* cr, const litehtml::position& box,
                       const litehtml::border_radiuses& radius,
                       const std::vector<Shadow>& shadows) {
  if (!cr || box.width <= 0 || box.height <= 0) return;
  const double scale = DeviceScale(cr);
  for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
    const Shadow& s = *it;
    if (!s.inset || !s.color.alpha) continue;
    cairo_save(cr);
    cairo_new_path(cr);
    AddRoundedRect(cr, box.x, box.y, box.width, box.height, radius);
    cairo_clip(cr);
    SetSourceColor(cr, s.color);
    // The hole the shadow leaves: the padding box moved and shrunk by
    // the spread.
    double w = box.width - 2 * s.spread, h = box.height - 2 * s.spread;
    double x = box.x + s.x + s.spread, y = box.y + s.y + s.spread;
    // The spread has closed the hole: a box 20 wide with a spread of 10 leaves 0, and the colour
    // covers the whole box.
    if (w <= 0 || h <= 0) {
      cairo_paint(cr);
      cairo_restore(cr);
      continue;
    }
    litehtml::border_radiuses r = Spread(radius, -s.spread);
    cairo_surface_t* mask =
        s.blur > 0 ? ShadowMask(w, h, r, s.blur, scale, true) : nullptr;
    int margin = mask ? BlurMargin(s.blur) : 0;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // One pixel larger than the box, so that this path's outer edge falls outside the clip and
    // leaves no soft rim along the border.
    cairo_rectangle(cr, box.x - 1, box.y - 1, box.width + 2, box.height + 2);
    if (mask) {
      // The mask reaches only `margin` past the hole, and what lies beyond it must be filled
      // solid. With a box from 0 to 100, an x offset of 30 and a blur of 4, the margin is 7 and
      // the mask starts at 23, so this fill covers 0 to 23 and the mask does the rest.
      cairo_rectangle(cr, x - margin, y - margin, w + 2 * margin, h + 2 * margin);
      cairo_fill(cr);
      cairo_mask_surface(cr, mask, x - margin, y - margin);
    } else {
      AddRoundedRect(cr, x, y, w, h, r);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }
}

// `draw` paints the text shifted by the two offsets in the colour given, and `closure` is handed
// through to it untouched. It is called once for each visible shadow, either on the page or on a
// mask to be blurred.
void PaintTextShadows(cairo_t* cr, const litehtml::position& text_box,
                      const std::vector<Shadow>& shadows,
                      void (*draw)(cairo_t*, double, double,
                                   const litehtml::web_color&, void*),
                      void* closure) {
  const double scale = DeviceScale(cr);
  for (auto it = shadows.rbegin(); it != shadows.rend(); ++it) {
    const Shadow& s = *it;
    if (!s.color.alpha) continue;
    if (s.blur <= 0) {
      draw(cr, s.x, s.y, s.color, closure);
      continue;
    }
    int margin = BlurMargin(s.blur);
    double sw = std::ceil((text_box.width + 2 * margin) * scale);
    double sh = std::ceil((text_box.height + 2 * margin) * scale);
    // Text too large to blur within the pixel limit gets a sharp shadow instead of none.
    if (sw * sh > kMaxMaskPixels || sw <= 0 || sh <= 0) {
      draw(cr, s.x, s.y, s.color, closure);
      continue;
    }
    cairo_surface_t* mask = cairo_image_surface_create(
        CAIRO_FORMAT_A8, static_cast<int>(sw), static_cast<int>(sh));
    cairo_surface_set_device_scale(mask, scale, scale);
    cairo_t* mcr = cairo_create(mask);
    // Moves the corner of the text box to (margin, margin), leaving room for the blur on all
    // sides.
    cairo_translate(mcr, margin - text_box.x, margin - text_box.y);
    // The mask keeps alpha only, so opaque black records the full shape of the glyphs. The
    // shadow's own transparency is applied once, when the mask is painted; drawing with it here
    // would count it twice.
    draw(mcr, 0, 0, litehtml::web_color(0, 0, 0), closure);
    cairo_destroy(mcr);
    BlurImageSurface(mask, s.blur / 2 * scale, 0);
    SetSourceColor(cr, s.color);
    cairo_mask_surface(cr, mask, text_box.x + s.x - margin,
                       text_box.y + s.y - margin);
    // Unlike box shadows these masks are not cached, so each is freed as soon as it is painted.
    cairo_surface_destroy(mask);
  }
}

// The horizontal radii shrink by the side borders and the vertical ones by the top and bottom
// borders: a radius of 10 inside a left border of 4 and a top border of 12 becomes 6 by 0, a
// square corner.
litehtml::border_radiuses InnerRadius(const litehtml::border_radiuses& r,
                                      int left, int top, int right,
                                      int bottom) {
  litehtml::border_radiuses out = r;
  auto shrink = [](int v, int by) { return std::max(0, v - by); };
  out.top_left_x = shrink(r.top_left_x, left);
  out.top_left_y = shrink(r.top_left_y, top);
  out.top_right_x = shrink(r.top_right_x, right);
  out.top_right_y = shrink(r.top_right_y, top);
  out.bottom_right_x = shrink(r.bottom_right_x, right);
  out.bottom_right_y = shrink(r.bottom_right_y, bottom);
  out.bottom_left_x = shrink(r.bottom_left_x, left);
  out.bottom_left_y = shrink(r.bottom_left_y, bottom);
  return out;
}

// --- Background layers ----------------------------------------------------

namespace {

// LonghandDeclarations writes properties under this prefix and LayerList reads them. Both build
// the name from here, so they cannot drift apart.
constexpr char kLayerPrefix[] = "-kestrune-bg-";
// The position in this array is the longhand's number throughout: 0 image, 1 position, 2 size, 3
// repeat, 4 origin, 5 clip. kLayerInitial, the result of ReadLayer and the bare numbers given to
// LayerList all depend on this order.
const char* const kLayerLonghands[] = {"image",  "position", "size",
                                       "repeat", "origin",   "clip"};
const char* const kLayerInitial[] = {"none",   "0% 0%",       "auto",
                                     "repeat", "padding-box", "border-box"};

// `value` without a trailing !important, which goes to `important`.
std::string StripImportant(const std::string& value, std::string* important) {
  std::string v = Trim(value);
  // The last '!' counts, and spaces around the word are allowed, so "red ! important" gives "red".
  // A '!' followed by something else stays in the value.
  size_t bang = v.rfind('!');
  if (bang != std::string::npos && Lower(Trim(v.substr(bang + 1))) == "important") {
    *important = " !important";
    return Trim(v.substr(0, bang));
  }
  important->clear();
  return v;
}

// Expects lower case. "gradient(" is looked for anywhere in the token, which takes in linear-,
// radial- and repeating- forms.
bool IsImageToken(const std::string& lower) {
  return lower == "none" || lower.compare(0, 4, "url(") == 0 ||
         lower.find("gradient(") != std::string::npos;
}

bool IsRepeatToken(const std::string& t) {
  return t == "repeat" || t == "repeat-x" || t == "repeat-y" ||
         t == "no-repeat" || t == "space" || t == "round";
}

bool IsBoxToken(const std::string& t) {
  return t == "border-box" || t == "padding-box" || t == "content-box";
}

bool IsPositionToken(const std::string& t) {
  return t == "left" || t == "right" || t == "top" || t == "bottom" ||
         t == "center" || IsLengthToken(t);
}

// One layer of the background shorthand, read into its longhands.
std::array<std::string, 6> ReadLayer(const std::string& layer,
                                     std::string* colour) {
  std::array<std::string, 6> out;
  // '/' parts position from size, with or without spaces around it.
  std::vector<std::string> tokens;
  for (const std::string& token : Split(layer, ' ')) {
    // A token with a bracket stays whole, since url(a/b.png) has slashes of its own. Otherwise
    // "center/cover" is cut into "center", "/" and "cover".
    if (token.find('(') != std::string::npos || token.find('/') == std::string::npos) {
      tokens.push_back(token);
      continue;
    }
    size_t start = 0;
    for (size_t i = 0; i <= token.size(); ++i) {
      if (i == token.size() || token[i] == '/') {
        if (i > start) tokens.push_back(token.substr(start, i - start));
        if (i < token.size()) tokens.push_back("/");
        start = i + 1;
      }
    }
  }
  std::string position, size, repeat, boxes[2];
  int box_count = 0;
  // On after a '/', and off again at the first token that cannot be part of a size. It has to be
  // asked before the position test because a length fits both: in "0 0 / 50% auto no-repeat" the
  // zeros are the position and 50% auto is the size.
  bool sizing = false;
  for (const std::string& token : tokens) {
    std::string t = Lower(token);
    if (t == "/") {
      sizing = true;
    } else if (sizing && (IsPositionToken(t) || t == "auto" || t == "cover" ||
                          t == "contain")) {
      size += (size.empty() ? "" : " ") + token;
    } else if (IsImageToken(t)) {
      out[0] = token;
    } else if (IsRepeatToken(t)) {
      repeat += (repeat.empty() ? "" : " ") + t;
    } else if (IsBoxToken(t)) {
      if (box_count < 2) boxes[box_count++] = t;
    } else if (t == "scroll" || t == "fixed" || t == "local") {
    } else if (IsPositionToken(t)) {
      position += (position.empty() ? "" : " ") + token;
    } else {
      *colour = token;
    }
    if (t != "/" && sizing && !(IsPositionToken(t) || t == "auto" ||
                                 t == "cover" || t == "contain")) {
      sizing = false;
    }
  }
  out[1] = position;
  out[2] = size;
  out[3] = repeat;
  out[4] = box_count ? boxes[0] : "";
  // A single box keyword sets origin and clip alike; of two, the first is the origin and the
  // second the clip.
  out[5] = box_count == 2 ? boxes[1] : box_count == 1 ? boxes[0] : "";
  // What the shorthand leaves out is reset to its initial value. This also keeps an entry for the
  // layer in each of the six lists.
  for (int i = 0; i < 6; ++i) {
    if (out[i].empty()) out[i] = kLayerInitial[i];
  }
  return out;
}

// `value` with the address of every url() quoted: the engine ends a
// declaration at a ';' outside quotes, even inside url(data:...;base64,...).
std::string QuoteUrls(const std::string& value) {
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    size_t at = value.find("url(", i);
    // "url(" at the end of a longer word is not the url function, so it is copied and the search
    // goes on behind it.
    if (at == std::string::npos || (at > 0 && (g_ascii_isalnum(value[at - 1]) ||
                                               value[at - 1] == '-'))) {
      size_t stop = at == std::string::npos ? value.size() : at + 4;
      out.append(value, i, stop - i);
      i = stop;
      continue;
    }
    size_t start = at + 4;
    while (start < value.size() && g_ascii_isspace(value[start])) ++start;
    size_t close = value.find(')', start);
    // Addresses already quoted, without a ';' or never closed are left as they are. Only the text
    // up to the address is copied here, and the next round takes the rest.
    if (close == std::string::npos || value[start] == '"' || value[start] == '\'' ||
        std::string_view(value).substr(start, close - start).find(';') ==
            std::string_view::npos) {
      out.append(value, i, start - i);
      i = start;
      continue;
    }
    std::string address = Trim(std::string_view(value).substr(start, close - start));
    out.append(value, i, at + 4 - i);
    out += '"';
    for (char c : address) {
      // A bare quote in the address would end the new quoting too early, so it is percent-encoded.
      if (c == '"') out += "%22";
      else out += c;
    }
    out += "\")";
    i = close + 1;
  }
  return out;
}

}  // namespace

// Returns the declarations to add for `property`, an empty string when there are none.
// `engine_value` is filled in either case with what the engine should read for the property
// itself, which is `value` unless a branch below replaces it.
std::string LonghandDeclarations(const std::string& property,
                                        const std::string& value,
                                        std::string* engine_value) {
  *engine_value = value;
  if (property == "white-space")
    return WhiteSpaceDeclarations(value, engine_value);
  if (property == "outline") {
    // The engine keeps no outline of its own: the shorthand sets its
    // longhands, so that a later longhand overrides it as it should.
    std::string important;
    std::string v = StripImportant(value, &important);
    // A part the shorthand does not name falls back to these: "2px solid red" sets all three,
    // while "solid" alone gives a medium outline in the text colour. The tokens may come in any
    // order.
    std::string width = "medium", style = "none", colour = "currentcolor";
    for (const std::string& token : Split(v, ' ')) {
      std::string t = Lower(token);
      static const char* const kStyles[] = {"none",   "auto",   "solid",
                                            "dotted", "dashed", "double",
                                            "groove", "ridge",  "inset",
                                            "outset", "hidden"};
      bool is_style = false;
      for (const char* s : kStyles) is_style = is_style || t == s;
      if (is_style) style = t;
      else if (IsLengthToken(t) || t == "thin" || t == "medium" || t == "thick")
        width = token;
      else
        colour = token;
    }
    return "outline-width:" + width + important + ";outline-style:" + style +
           important + ";outline-color:" + colour + important + ";";
  }
  if (property == "border-image") {
    // source, slice [/ width [/ outset]], repeat: the source and the
    // slice are painted, the widths are the border's.
    std::string important;
    std::string v = StripImportant(QuoteUrls(value), &important);
    // Read once the variables are known: not here.
    if (v.find("var(") != std::string::npos) return std::string();
    std::string source = "none", slice, repeat;
    // Numbers after the first slash are widths and outsets, and they must not be taken for slices.
    bool after_slash = false;
    for (const std::string& token : Split(v, ' ')) {
      std::string t = Lower(token);
      if (IsImageToken(t)) {
        source = token;
      } else if (t == "/" || t[0] == '/') {
        after_slash = true;
      } else if (t == "stretch" || t == "repeat" || t == "round" || t == "space") {
        repeat += (repeat.empty() ? "" : " ") + t;
      } else if (!after_slash && (IsLengthToken(t) || t == "fill")) {
        // A slash without spaces: "30/10px" gives the slice 30, and the rest of the token is
        // dropped.
        if (t.find('/') != std::string::npos) {
          slice += (slice.empty() ? "" : " ") + t.substr(0, t.find('/'));
          after_slash = true;
        } else {
          slice += (slice.empty() ? "" : " ") + t;
        }
      }
    }
    // "url(b.png) 30 round" becomes that source, slice 30 and repeat round; with no slice named,
    // 100% is written.
    return "border-image-source:" + source + important + ";border-image-slice:" +
           (slice.empty() ? "100%" : slice) + important + ";border-image-repeat:" +
           (repeat.empty() ? "stretch" : repeat) + important + ";";
  }
  const bool shorthand = property == "background";
  int longhand = -1;
  // 11 is the length of "background-". A longhand not in the list, background-color for one,
  // leaves the number at -1 and adds nothing.
  if (property.compare(0, 11, "background-") == 0) {
    for (int i = 0; i < 6; ++i) {
      if (property.compare(11, std::string::npos, kLayerLonghands[i]) == 0)
        longhand = i;
    }
  }
  if (!shorthand && longhand < 0) return std::string();
  std::string important;
  std::string quoted = QuoteUrls(value);
  if (quoted != value) *engine_value = quoted;
  std::string v = StripImportant(quoted, &important);
  // Only the shorthand must wait, since a variable could stand for any of its parts. A longhand is
  // passed on whole, variable and all.
  if (v.find("var(") != std::string::npos && shorthand) {
    // Read once the variables are known: not here.
    return std::string();
  }
  std::vector<std::string> layers = Split(v, ',');
  // Of several layers the engine is given the last, which is the bottom one.
  if (layers.size() > 1) *engine_value = " " + layers.back() + important;
  if (!shorthand) {
    return std::string(kLayerPrefix) + kLayerLonghands[longhand] + ":" + v +
           important + ";";
  }
  std::array<std::string, 6> lists;
  std::string colour;
  std::string engine_image;
  // Splits the layers into six parallel lists: "url(a.png) no-repeat, url(b.png)" gives the images
  // "url(a.png), url(b.png)" and the repeats "no-repeat, repeat". Entry i of each list belongs to
  // layer i, which is what painting relies on.
  for (size_t i = 0; i < layers.size(); ++i) {
    std::array<std::string, 6> layer = ReadLayer(layers[i], &colour);
    for (int k = 0; k < 6; ++k) lists[k] += (i ? ", " : "") + layer[k];
    // Later layers overwrite earlier ones, so the engine gets the lowest layer that has an image.
    if (layer[0] != "none") engine_image = layer[0];
  }
  // The engine reads no sizes and takes words it does not know for
  // colours: it gets only an image (for the boxes it paints itself, inline
  // ones) and the colour.
  *engine_value = " " + (engine_image.empty() ? "" : engine_image + " ") +
                  (colour.empty() ? "transparent" : colour) + important;
  std::string out;
  for (int k = 0; k < 6; ++k) {
    out += std::string(kLayerPrefix) + kLayerLonghands[k] + ":" + lists[k] +
           important + ";";
  }
  return out;
}

namespace {

std::string HexEncode(std::string_view s) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  // Read as unsigned, because a negative char from a UTF-8 sequence would index outside the
  // digits. '(' becomes "28".
  for (unsigned char c : s) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// The URL a layer's image token stands for (gradients in our scheme),
// empty for none.
std::string LayerImage(const std::string& token) {
  std::string t = Trim(token);
  std::string lower = Lower(t);
  if (lower.compare(0, 4, "url(") == 0 && t.back() == ')') {
    // Five characters are "url(" and the closing bracket: url(a.png) has ten, leaving the five of
    // a.png. Matching quotes are then taken off as well.
    std::string inner = Trim(t.substr(4, t.size() - 5));
    if (inner.size() >= 2 && (inner[0] == '"' || inner[0] == '\'') &&
        inner.back() == inner[0])
      inner = inner.substr(1, inner.size() - 2);
    return inner;
  }
  // A gradient a variable brought in, not rewritten yet.
  if (lower.find("gradient(") != std::string::npos)
    return kGradientScheme + HexEncode(lower);
  return std::string();
}

// A rectangle together with the corner radii that fit it; the two must be shrunk together, or
// rounded clips would not follow the border.
struct LayerBox {
  litehtml::position box;
  litehtml::border_radiuses radius;
};

// An unknown name gets the border box. The content box goes through both steps: 100 wide with
// borders of 5 and padding of 10 gives 90, then 70. Its radii are worked out from the outer ones
// in a single step.
LayerBox BoxFor(const std::string& name, const litehtml::position& border_box,
                const litehtml::margins& b, const litehtml::margins& p,
                const litehtml::border_radiuses& radius) {
  LayerBox out{border_box, radius};
  if (name == "padding-box" || name == "content-box") {
    out.box.x += b.left;
    out.box.y += b.top;
    out.box.width -= b.left + b.right;
    out.box.height -= b.top + b.bottom;
    out.radius = InnerRadius(radius, b.left, b.top, b.right, b.bottom);
  }
  if (name == "content-box") {
    out.box.x += p.left;
    out.box.y += p.top;
    out.box.width -= p.left + p.right;
    out.box.height -= p.top + p.bottom;
    out.radius = InnerRadius(radius, b.left + p.left, b.top + p.top,
                             b.right + p.right, b.bottom + p.bottom);
  }
  return out;
}

// Where a tile of `tile` pixels goes along an axis of `area` pixels: a
// keyword's fraction or a length from the edge `from_end` names.
double PlaceAlong(const litehtml::element& el, const std::string& value,
                  bool from_end, double area, double tile) {
  std::string t = Lower(value);
  double fraction = -1;
  if (t == "left" || t == "top") fraction = 0;
  if (t == "center") fraction = 0.5;
  if (t == "right" || t == "bottom") fraction = 1;
  // The fraction applies to the free space, not to the area: a tile of 50 centred in 200 starts at
  // 75. A tile larger than the area gets a negative start and overhangs on both sides.
  if (fraction >= 0) return (area - tile) * fraction;
  double offset = 0;
  if (!t.empty() && t.back() == '%') {
    offset = (area - tile) * g_ascii_strtod(t.c_str(), nullptr) / 100;
  } else if (auto px = Length(el, value)) {
    offset = *px;
  }
  // Measured from the far edge, "right 10px" with a tile of 50 in 200 gives 200 - 50 - 10 = 140.
  return from_end ? area - tile - offset : offset;
}

// The tile's offset in its origin box for a background-position value.
void Position(const litehtml::element& el, const std::string& value, double w,
              double h, double tw, double th, double* x, double* y) {
  std::vector<std::string> t = Split(value, ' ');
  for (std::string& s : t) s = Lower(s);
  auto vertical = [](const std::string& s) { return s == "top" || s == "bottom"; };
  auto horizontal = [](const std::string& s) { return s == "left" || s == "right"; };
  *x = PlaceAlong(el, "0%", false, w, tw);
  *y = PlaceAlong(el, "0%", false, h, th);
  if (t.empty()) return;
  // A single value sets one axis and the other is centred. Anything but top or bottom is taken as
  // horizontal.
  if (t.size() == 1) {
    if (vertical(t[0])) {
      *x = PlaceAlong(el, "center", false, w, tw);
      *y = PlaceAlong(el, t[0], false, h, th);
    } else {
      *x = PlaceAlong(el, t[0], false, w, tw);
      *y = PlaceAlong(el, "center", false, h, th);
    }
    return;
  }
  if (t.size() == 2) {
    // Keywords may come in either order, so "top left" and "center left" are turned round to put
    // the horizontal value first.
    if (vertical(t[0]) || horizontal(t[1])) std::swap(t[0], t[1]);
    *x = PlaceAlong(el, t[0], false, w, tw);
    *y = PlaceAlong(el, t[1], false, h, th);
    return;
  }
  // Edge keywords each followed by an offset from that edge; a centre
  // takes the axis no edge took.
  bool x_set = false, y_set = false, centre = false;
  for (size_t i = 0; i < t.size(); ++i) {
    // For "right 10px bottom 5px" the offset belongs to the keyword before it, and the loop steps
    // over it below so that it is not read again as an edge.
    std::string offset = i + 1 < t.size() && IsLengthToken(t[i + 1]) ? t[i + 1] : "";
    if (horizontal(t[i])) {
      *x = offset.empty() ? PlaceAlong(el, t[i], false, w, tw)
                          : PlaceAlong(el, offset, t[i] == "right", w, tw);
      x_set = true;
    } else if (vertical(t[i])) {
      *y = offset.empty() ? PlaceAlong(el, t[i], false, h, th)
                          : PlaceAlong(el, offset, t[i] == "bottom", h, th);
      y_set = true;
    } else if (t[i] == "center") {
      centre = true;
    }
    if (!offset.empty()) ++i;
  }
  // Settled after the loop because "center" may come before the edge that tells which axis it
  // means: in "center bottom 10px" the bottom takes y, so the centre is for x.
  if (centre && !x_set) *x = PlaceAlong(el, "center", false, w, tw);
  if (centre && !y_set) *y = PlaceAlong(el, "center", false, h, th);
}

// The tile size for a background-size value.
void TileSize(const litehtml::element& el, const std::string& value,
              double area_w, double area_h, double natural_w, double natural_h,
              double* w, double* h) {
  std::vector<std::string> t = Split(Lower(value), ' ');
  const bool natural = natural_w > 0 && natural_h > 0;
  if (t.empty()) t.push_back("auto");
  if (t[0] == "cover" || t[0] == "contain") {
    // Gradients have no natural size and therefore no proportions to keep, so they fill the area.
    if (!natural) {
      *w = area_w;
      *h = area_h;
      return;
    }
    double sx = area_w / natural_w, sy = area_h / natural_h;
    // An image of 100 by 50 in 200 by 200 has the factors 2 and 4: cover takes 4 and gives 400 by
    // 200, contain takes 2 and gives 200 by 100.
    double s = t[0] == "cover" ? std::max(sx, sy) : std::min(sx, sy);
    *w = natural_w * s;
    *h = natural_h * s;
    return;
  }
  // Nullopt stands for auto, and a length that cannot be resolved is treated the same way.
  auto length = [&](const std::string& s, double base) -> std::optional<double> {
    if (s == "auto") return std::nullopt;
    if (!s.empty() && s.back() == '%') return base * g_ascii_strtod(s.c_str(), nullptr) / 100;
    return Length(el, s);
  };
  std::optional<double> sw = length(t[0], area_w);
  std::optional<double> sh = t.size() > 1 ? length(t[1], area_h) : std::nullopt;
  // With one side given, the other follows the image's proportions: 50% of an area 200 wide is
  // 100, and for an image of 400 by 200 the height becomes 50. Without natural proportions the
  // missing side takes the area's.
  if (sw && sh) {
    *w = *sw;
    *h = *sh;
  } else if (sw) {
    *w = *sw;
    *h = natural ? *sw * natural_h / natural_w : area_h;
  } else if (sh) {
    *h = *sh;
    *w = natural ? *sh * natural_w / natural_h : area_w;
  } else {
    *w = natural ? natural_w : area_w;
    *h = natural ? natural_h : area_h;
  }
}

// The layer list of `el` for one longhand, empty when it has none.
std::vector<std::string> LayerList(const litehtml::element& el, int longhand) {
  std::string name = std::string(kLayerPrefix) + kLayerLonghands[longhand];
  // Asked for without inheritance, since backgrounds do not pass from parent to child.
  const char* value = el.get_style_property(name.c_str(), false, nullptr);
  if (!value) return {};
  std::string important;
  return Split(StripImportant(value, &important), ',');
}

}  // namespace

// Starts loading the layers' images and tells whether the element has something for
// PaintBackgroundLayers or a colour clip to handle. False means neither an image nor an inner clip
// was found.
bool LoadBackgroundLayers(const litehtml::element& el,
                          litehtml::document_container* container) {
  bool any = false;
  const char* baseurl = el.get_style_property("background-image-baseurl", false, "");
  for (const std::string& image : LayerList(el, 0)) {
    std::string src = LayerImage(image);
    if (src.empty()) continue;
    any = true;
    // Gradients are drawn from their text, so there is nothing to fetch.
    if (!IsGradientImage(src)) container->load_image(src.c_str(), baseurl, true);
  }
  // A colour alone clipped to an inner box is painted here too.
  std::vector<std::string> clips = LayerList(el, 5);
  if (!clips.empty()) {
    std::vector<std::string> images = LayerList(el, 0);
    // The colour belongs to the bottom layer and uses that layer's clip. Shorter lists repeat:
    // with three images and two clips, the index 2 % 2 picks the first clip.
    size_t last = images.empty() ? 0 : images.size() - 1;
    any = any || Lower(clips[last % clips.size()]) != "border-box";
  }
  return any;
}

void PaintBackgroundLayers(cairo_t* cr, PageContainer* container,
                           const litehtml::element& el,
                           const litehtml::position& border_box,
                           const litehtml::margins& borders,
                           const litehtml::margins& padding,
                           const litehtml::border_radiuses& radius,
                           const litehtml::position& paint_area) {
  std::vector<std::string> images = LayerList(el, 0);
  std::array<std::vector<std::string>, 6> lists;
  for (int k = 1; k < 6; ++k) {
    // Filling in the initial value keeps the lists from being empty, which the modulo in `nth`
    // needs.
    lists[k] = LayerList(el, k);
    if (lists[k].empty()) lists[k].push_back(kLayerInitial[k]);
  }
  auto nth = [&](int k, size_t i) { return lists[k][i % lists[k].size()]; };
  const char* baseurl = el.get_style_property("background-image-baseurl", false, "");
  // A paint area larger than the border box also counts as root: the background then spreads past
  // the element, and a border-box clip is widened to that area below. Positions are still measured
  // from the element's own origin box.
  const bool root = !el.have_parent() ||
                    (paint_area.width > border_box.width ||
                     paint_area.height > border_box.height);
  // From the last layer to the first, so that the first ends on top. The decrement inside the test
  // lets an unsigned index reach 0 without wrapping.
  for (size_t i = images.size(); i-- > 0;) {
    std::string src = LayerImage(images[i]);
    if (src.empty()) continue;
    LayerBox origin = BoxFor(Lower(nth(4, i)), border_box, borders, padding, radius);
    LayerBox clip = BoxFor(Lower(nth(5, i)), border_box, borders, padding, radius);
    if (root && Lower(nth(5, i)) == "border-box") clip.box = paint_area;
    if (origin.box.width <= 0 || origin.box.height <= 0) continue;
    const bool gradient = IsGradientImage(src);
    litehtml::size natural;
    if (!gradient) {
      container->get_image_size(src.c_str(), baseurl, natural);
      // An image without a known size, such as one that has not loaded, cannot be tiled. Only this
      // layer is skipped.
      if (natural.width <= 0 || natural.height <= 0) continue;
    }
    double tw = 0, th = 0;
    TileSize(el, nth(2, i), origin.box.width, origin.box.height, natural.width,
             natural.height, &tw, &th);
    std::vector<std::string> repeat = Split(Lower(nth(3, i)), ' ');
    std::string rx = repeat.empty() ? "repeat" : repeat[0];
    // One keyword serves both axes, while repeat-x and repeat-y stand for a pair.
    std::string ry = rx;
    if (rx == "repeat-x") { rx = "repeat"; ry = "no-repeat"; }
    else if (rx == "repeat-y") { rx = "no-repeat"; ry = "repeat"; }
    else if (repeat.size() > 1) ry = repeat[1];
    // round: as many whole tiles as fit best.
    if (rx == "round" && tw > 0) tw = origin.box.width / std::max(1.0, std::round(origin.box.width / tw));
    // Tiles of 30 along 100 pixels: 3.33 rounds to 3 and the tile becomes 33.3. The maximum with 1
    // avoids a division by zero when the tile is more than twice the area.
    if (ry == "round" && th > 0) th = origin.box.height / std::max(1.0, std::round(origin.box.height / th));
    // Also keeps zero sizes away from the divisions by `tw` and `th` below.
    if (tw < 0.5 || th < 0.5) continue;
    double px = 0, py = 0;
    Position(el, nth(1, i), origin.box.width, origin.box.height, tw, th, &px, &py);
    px += origin.box.x;
    py += origin.box.y;
    const bool repeat_x = rx != "no-repeat", repeat_y = ry != "no-repeat";
    cairo_save(cr);
    // Applied after the save, so the restore at the end of the layer takes these clips off again.
    container->ApplyClips(cr);
    AddRoundedRect(cr, clip.box.x, clip.box.y, clip.box.width, clip.box.height,
                   clip.radius);
    cairo_clip(cr);
    // A repeated axis is painted across the whole clip box, the other only over the single tile.
    double ax = repeat_x ? clip.box.x : px, aw = repeat_x ? clip.box.width : tw;
    double ay = repeat_y ? clip.box.y : py, ah = repeat_y ? clip.box.height : th;
    if (gradient) {
      // A tile shown once is drawn straight onto the target, with no bitmap in between to limit
      // its sharpness.
      if (!repeat_x && !repeat_y) {
        cairo_rectangle(cr, px, py, tw, th);
        cairo_clip(cr);
        PaintGradient(cr, src, litehtml::position(px, py, tw, th), container);
      } else {
        // One tile drawn, then repeated.
        const double scale = DeviceScale(cr);
        int sw = std::max(1, static_cast<int>(std::lround(tw * scale)));
        int sh = std::max(1, static_cast<int>(std::lround(th * scale)));
        if (double(sw) * sh <= kMaxMaskPixels) {
          cairo_surface_t* tile =
              cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sw, sh);
          cairo_t* tcr = cairo_create(tile);
          // Uses the rounded pixel size rather than `scale`, so that the tile fills its bitmap
          // exactly: 33.3 wide at scale 1 becomes 33 pixels, and an uncovered edge would show as a
          // seam at each repeat.
          cairo_scale(tcr, sw / tw, sh / th);
          PaintGradient(tcr, src, litehtml::position(0, 0, std::lround(tw), std::lround(th)), container);
          cairo_destroy(tcr);
          cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
          cairo_matrix_t m;
          // A pattern matrix goes from the page to the bitmap. The translation added next acts
          // first, so (px, py) lands on the bitmap's corner and a step of `tw` on the page is
          // exactly one bitmap width.
          cairo_matrix_init_scale(&m, sw / tw, sh / th);
          cairo_matrix_translate(&m, -px, -py);
          cairo_pattern_set_matrix(pattern, &m);
          cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
          cairo_set_source(cr, pattern);
          cairo_rectangle(cr, ax, ay, aw, ah);
          cairo_fill(cr);
          cairo_pattern_destroy(pattern);
          cairo_surface_destroy(tile);
        }
      }
    } else {
      // Images (and SVG drawn at the size shown) as the engine's own
      // painting draws them, one layer at a time.
      litehtml::background_paint paint;
      paint.image = src;
      paint.baseurl = baseurl;
      // Fully transparent, so that a layer adds its image only and does not cover the layers under
      // it with a colour.
      paint.color = litehtml::web_color(0, 0, 0, 0);
      // Rounded outwards, because this box holds whole pixels. The cairo clip set above still cuts
      // the painting to the exact shape.
      paint.clip_box = litehtml::position(std::floor(ax), std::floor(ay),
                                          std::ceil(aw), std::ceil(ah));
      paint.origin_box = origin.box;
      paint.border_box = border_box;
      paint.image_size.width = static_cast<int>(std::lround(tw));
      paint.image_size.height = static_cast<int>(std::lround(th));
      paint.position_x = static_cast<int>(std::lround(px));
      paint.position_y = static_cast<int>(std::lround(py));
      paint.repeat = repeat_x && repeat_y ? litehtml::background_repeat_repeat
                     : repeat_x           ? litehtml::background_repeat_repeat_x
                     : repeat_y           ? litehtml::background_repeat_repeat_y
                                          : litehtml::background_repeat_no_repeat;
      container->draw_background(reinterpret_cast<litehtml::uint_ptr>(cr), paint);
    }
    cairo_restore(cr);
  }
}

// Leaves `clip` and `clip_radius` untouched when there are no layers or the clip is the border
// box, so the caller must fill in its defaults beforehand.
void BackgroundColourClip(const litehtml::element& el,
                          const litehtml::position& border_box,
                          const litehtml::margins& borders,
                          const litehtml::margins& padding,
                          const litehtml::border_radiuses& radius,
                          litehtml::position* clip,
                          litehtml::border_radiuses* clip_radius) {
  std::vector<std::string> images = LayerList(el, 0);
  std::vector<std::string> clips = LayerList(el, 5);
  if (images.empty() || clips.empty()) return;
  // The last image's clip, repeated in the same way as in LoadBackgroundLayers; the two must agree
  // on which clip the colour uses.
  LayerBox box = BoxFor(Lower(clips[(images.size() - 1) % clips.size()]),
                        border_box, borders, padding, radius);
  if (Lower(clips[(images.size() - 1) % clips.size()]) == "border-box") return;
  *clip = box.box;
  *clip_radius = box.radius;
}

bool HasBorderImage(const litehtml::element& el) {
  const char* source = el.get_style_property("border-image-source", false, nullptr);
  return source && !LayerImage(source).empty();
}

// Cuts the image into a grid of three by three and stretches each piece onto its part of the
// border. False means that nothing was painted.
bool PaintBorderImage(cairo_t* cr, PageContainer* container,
                      const litehtml::element& el,
                      const litehtml::position& box,
                      const litehtml::margins& widths) {
  std::string src = LayerImage(el.get_style_property("border-image-source", false, "none"));
  if (src.empty() || box.width <= 0 || box.height <= 0) return false;
  cairo_surface_t* image = nullptr;
  // Only the gradient surface is made here and must be destroyed here. One from GetImage is
  // borrowed.
  bool owned = false;
  if (IsGradientImage(src)) {
    // A gradient has no size of its own: the border box's.
    image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width, box.height);
    cairo_t* gcr = cairo_create(image);
    PaintGradient(gcr, src, litehtml::position(0, 0, box.width, box.height), container);
    cairo_destroy(gcr);
    owned = true;
  } else {
    const char* baseurl = el.get_style_property("background-image-baseurl", false, "");
    image = container->GetImage(container->ResolveUrl(src, baseurl));
  }
  // The width and height read below exist for image surfaces only.
  if (!image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE) {
    if (owned) cairo_surface_destroy(image);
    return false;
  }
  const double sw = cairo_image_surface_get_width(image);
  const double sh = cairo_image_surface_get_height(image);
  // The slices: top, right, bottom, left, in the image's pixels.
  std::vector<std::string> t = Split(Lower(el.get_style_property("border-image-slice", false, "100%")), ' ');
  bool fill = false;
  std::vector<double> cuts;
  for (const std::string& token : t) {
    if (token == "fill") {
      fill = true;
      continue;
    }
    double v = g_ascii_strtod(token.c_str(), nullptr);
    size_t side = cuts.size();
    // Sides go top, right, bottom, left, so even ones take their percentage from the image's
    // height and odd ones from its width.
    double size = side % 2 ? sw : sh;
    cuts.push_back(std::max(0.0, token.back() == '%' ? size * v / 100 : v));
  }
  // "fill" on its own leaves no number, and the whole height stands in. Missing sides then copy
  // the opposite one, so {10, 20} becomes {10, 20, 10, 20}.
  if (cuts.empty()) cuts.push_back(sh);
  while (cuts.size() < 4) cuts.push_back(cuts[cuts.size() >= 2 ? cuts.size() - 2 : 0]);
  double top = std::min(cuts[0], sh), right = std::min(cuts[1], sw);
  // Opposite slices may not overlap: in an image 100 high, a top of 80 cuts a bottom of 60 down to
  // 20.
  double bottom = std::min(cuts[2], sh - top), left = std::min(cuts[3], sw - right);
  // The four cutting lines along each axis, first in the image and then on the page; piece (row,
  // col) lies between one line and the next.
  const double sx[4] = {0, left, sw - right, sw};
  const double sy[4] = {0, top, sh - bottom, sh};
  const double dx[4] = {double(box.x), double(box.x + widths.left),
                        double(box.right() - widths.right), double(box.right())};
  const double dy[4] = {double(box.y), double(box.y + widths.top),
                        double(box.bottom() - widths.bottom), double(box.bottom())};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // The middle piece would cover the background, so it is painted only on request.
      if (row == 1 && col == 1 && !fill) continue;
      double w = dx[col + 1] - dx[col], h = dy[row + 1] - dy[row];
      double iw = sx[col + 1] - sx[col], ih = sy[row + 1] - sy[row];
      // Empty pieces are left out, which also keeps the scale below from dividing by zero.
      if (w <= 0 || h <= 0 || iw <= 0 || ih <= 0) continue;
      cairo_save(cr);
      cairo_rectangle(cr, dx[col], dy[row], w, h);
      cairo_clip(cr);
      cairo_translate(cr, dx[col], dy[row]);
      cairo_scale(cr, w / iw, h / ih);
      cairo_set_source_surface(cr, image, -sx[col], -sy[row]);
      // Stretching samples a little past the image's edge. Padding repeats the edge pixels there,
      // where the default would blend in transparency and fade the border.
      cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_paint(cr);
      cairo_restore(cr);
    }
  }
  if (owned) cairo_surface_destroy(image);
  return true;
}

// An object-position counts even when the fit is the default, so that its offset gets applied.
bool HasObjectFit(const litehtml::element& el) {
  const char* fit = el.get_style_property("object-fit", false, nullptr);
  const char* position = el.get_style_property("object-position", false, nullptr);
  return (fit && Lower(Trim(fit)) != "fill") || position;
}

void ObjectFitRect(const litehtml::element& el, const litehtml::position& box,
                   double nw, double nh, double* x, double* y, double* w,
                   double* h) {
  *x = box.x;
  *y = box.y;
  *w = box.width;
  *h = box.height;
  // Without a natural size there is no proportion to work with, and the content fills the box.
  if (nw <= 0 || nh <= 0) return;
  std::string fit = Lower(Trim(el.get_style_property("object-fit", false, "fill")));
  double sx = box.width / nw, sy = box.height / nh;
  if (fit == "contain") {
    *w = nw * std::min(sx, sy);
    *h = nh * std::min(sx, sy);
  } else if (fit == "cover") {
    *w = nw * std::max(sx, sy);
    *h = nh * std::max(sx, sy);
  } else if (fit == "none") {
    *w = nw;
    *h = nh;
  } else if (fit == "scale-down") {
    // The smaller of none and contain: content of 50 by 50 in a box of 200 by 100 has the factors
    // 4 and 2, and the cap of 1 keeps it at its own size.
    double s = std::min(1.0, std::min(sx, sy));
    *w = nw * s;
    *h = nh * s;
  }
  double px = 0, py = 0;
  // Shares the placing rules of backgrounds. For cover the free space is negative: content 200
  // wide in a box of 100 at 50% starts at -50, so both sides are cropped equally.
  Position(el, el.get_style_property("object-position", false, "50% 50%"),
           box.width, box.height, *w, *h, &px, &py);
  *x = box.x + px;
  *y = box.y + py;
}

// --- Outlines and border styles ---------------------------------------------

void PaintOutline(cairo_t* cr, const litehtml::element& const_el,
                  const litehtml::position& box,
                  const litehtml::border_radiuses& radius) {
  const char* style_value = const_el.get_style_property("outline-style", false, nullptr);
  if (!cr || !style_value) return;
  std::string style = Lower(Trim(style_value));
  if (style == "none" || style == "hidden" || style.empty()) return;
  auto& el = const_cast<litehtml::element&>(const_el);
  std::string width_value =
      Lower(el.get_style_property("outline-width", false, "medium"));
  // The width of "medium", also kept when the value cannot be read as a length.
  double width = 3;
  if (width_value == "thin") width = 1;
  else if (width_value == "thick") width = 5;
  else if (auto px = Length(el, width_value)) width = *px;
  litehtml::web_color color = el.get_color("color", true, litehtml::web_color(0, 0, 0));
  std::string colour_value = el.get_style_property("outline-color", false, "currentcolor");
  if (auto c = Colour(el, colour_value)) color = *c;
  double offset = 0;
  if (const char* o = el.get_style_property("outline-offset", false, nullptr)) {
    if (auto px = Length(el, o)) offset = *px;
  }
  if (style == "auto") {
    // The focus ring: a thin ring in the system's accent colour, just
    // outside the box.
    width = 2;
    // The ring may be pushed outwards by the page but not drawn into the box.
    offset = std::max(offset, 0.0);
    if (Lower(colour_value) == "currentcolor" || Lower(colour_value) == "auto" ||
        Lower(colour_value).find("focus-ring") != std::string::npos)
      color = litehtml::web_color(0x10, 0x5e, 0xd6);
    style = "solid";
  }
  if (width <= 0 || !color.alpha) return;
  // The outline lies wholly outside its offset: with a width of 2 and an offset of 3, a box at 10
  // that is 100 wide gets a ring starting at 5 and 110 wide. A strongly negative offset can use up
  // the size, which the next test catches.
  double x = box.x - offset - width, y = box.y - offset - width;
  double w = box.width + 2 * (offset + width), h = box.height + 2 * (offset + width);
  if (w <= 0 || h <= 0) return;
  litehtml::border_radiuses outer = Spread(radius, offset + width);
  litehtml::border_radiuses inner = Spread(radius, offset);
  cairo_save(cr);
  if (style == "dotted" || style == "dashed" || style == "double") {
    // Each side as a border side of that style.
    litehtml::borders b;
    double x1 = x + w, y1 = y + h, t = width;
    // Four corners for each side, in the order PaintStyledBorderSide expects: outer start, outer
    // end, inner end, inner start, going clockwise from the top.
    const double sides[4][8] = {
        {x, y, x1, y, x1 - t, y + t, x + t, y + t},
        {x1, y, x1, y1, x1 - t, y1 - t, x1 - t, y + t},
        {x1, y1, x, y1, x + t, y1 - t, x1 - t, y1 - t},
        {x, y1, x, y, x + t, y + t, x + t, y1 - t}};
    litehtml::border_style s = style == "dotted" ? litehtml::border_style_dotted
                               : style == "dashed" ? litehtml::border_style_dashed
                                                   : litehtml::border_style_double;
    for (const auto& side : sides) PaintStyledBorderSide(cr, side, width, s, color);
  } else {
    // The two shapes cancel on the inside and leave the ring. Styles such as groove or inset come
    // this way too and are drawn solid.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    AddRoundedRect(cr, x, y, w, h, outer);
    AddRoundedRect(cr, x + width, y + width, w - 2 * width, h - 2 * width, inner);
    SetSourceColor(cr, color);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

// Strokes all four sides as one path, so it suits a border with the same width, style and colour
// all round. The line is centred half a width inside the box, and the stroke then reaches exactly
// from the outer edge to the inner one.
void PaintRoundedStyledBorder(cairo_t* cr, const litehtml::position& box,
                              const litehtml::border_radiuses& radius,
                              double width, litehtml::border_style style,
                              const litehtml::web_color& color) {
  if (width <= 0) return;
  cairo_save(cr);
  cairo_new_path(cr);
  // Along the middle of the border, round the corners.
  litehtml::border_radiuses middle = Spread(radius, -width / 2);
  AddRoundedRect(cr, box.x + width / 2, box.y + width / 2, box.width - width,
                 box.height - width, middle);
  SetSourceColor(cr, color);
  cairo_set_line_width(cr, width);
  if (style == litehtml::border_style_dotted) {
    // A dash of no length with round caps is a dot one width across. The period of two widths
    // leaves one width between dots.
    double dash[2] = {0, 2 * width};
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_dash(cr, dash, 2, 0);
  } else if (style == litehtml::border_style_dashed) {
    double dash[2] = {3 * width, 3 * width};
    cairo_set_dash(cr, dash, 2, 0);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

// `pts` holds the side's corners as x, y pairs: outer start, outer end, inner end, inner start.
// The centre line is taken from the midpoints of the two short ends, so another order would turn
// the line across the side.
void PaintStyledBorderSide(cairo_t* cr, const double pts[8], double width,
                           litehtml::border_style style,
                           const litehtml::web_color& color) {
  if (width <= 0) return;
  cairo_save(cr);
  // Clipped to the side's own quadrilateral, so the corners meet at
  // their diagonals as solid sides do.
  cairo_new_path(cr);
  cairo_move_to(cr, pts[0], pts[1]);
  for (int i = 2; i < 8; i += 2) cairo_line_to(cr, pts[i], pts[i + 1]);
  cairo_close_path(cr);
  cairo_clip(cr);
  SetSourceColor(cr, color);
  // The side's centre line, from its start corner to its end corner.
  double sx = (pts[0] + pts[6]) / 2, sy = (pts[1] + pts[7]) / 2;
  double ex = (pts[2] + pts[4]) / 2, ey = (pts[3] + pts[5]) / 2;
  double length = std::hypot(ex - sx, ey - sy);
  if (style == litehtml::border_style_double) {
    // Two lines of a third of the width each, the middle third empty.
    double third = width / 3;
    // Below three pixels the thirds could not be told apart, so the side is painted solid.
    if (width < 3) {
      cairo_paint(cr);
    } else {
      double nx = -(ey - sy) / length, ny = (ex - sx) / length;
      // The normal points inward (sides run clockwise).
      double ox = (pts[6] - pts[0]), oy = (pts[7] - pts[1]);
      if (nx * ox + ny * oy < 0) { nx = -nx; ny = -ny; }
      // Distances from the outer edge to the middle of each line. For a width of 9 they are 1.5
      // and 7.5, which is 3 to either side of the centre line.
      for (double d : {third / 2, width - third / 2}) {
        double off = d - width / 2;
        // Drawn a full side length too far at both ends. The clip trims the lines along the corner
        // diagonals, where they meet those of the neighbouring sides.
        cairo_move_to(cr, sx + nx * off - (ex - sx), sy + ny * off - (ey - sy));
        cairo_line_to(cr, ex + nx * off + (ex - sx), ey + ny * off + (ey - sy));
      }
      cairo_set_line_width(cr, std::ceil(third));
      cairo_stroke(cr);
    }
    cairo_restore(cr);
    return;
  }
  if (length <= 0) {
    cairo_restore(cr);
    return;
  }
  cairo_set_line_width(cr, width);
  if (style == litehtml::border_style_dotted) {
    // Round dots a width apart, as many as fit evenly with one in each
    // corner.
    int gaps = std::max(1, static_cast<int>(std::round(length / (2 * width))));
    // A side 100 long and 10 wide has 5 gaps and a step of 20, so 6 dots with one at each end.
    double step = length / gaps;
    for (int i = 0; i <= gaps; ++i) {
      double t = i * step / length;
      // Starts a fresh subpath; otherwise cairo would join each dot to the one before with a line,
      // and the fill would cover the space between.
      cairo_new_sub_path(cr);
      cairo_arc(cr, sx + (ex - sx) * t, sy + (ey - sy) * t, width / 2, 0, 2 * G_PI);
    }
    cairo_fill(cr);
  } else {
    // Dashes three widths long, the gaps fitted so that a dash covers
    // each corner (from the side's outer corners, clipped to the side).
    double ux = (ex - sx) / length, uy = (ey - sy) / length;
    // The centre line ends in the middle of each corner's diagonal. Half a width more at both ends
    // takes it to the outer corners, which is why `length` grows by one width.
    sx -= ux * width / 2;
    sy -= uy * width / 2;
    ex += ux * width / 2;
    ey += uy * width / 2;
    length += width;
    double dash = std::max(3 * width, 3.0);
    // For a length of 100 and dashes of 30, 130 / 60 rounds to 2 dashes, and the gap takes the
    // remaining 40. Counting one gap fewer than dashes makes the side begin and end with a dash.
    int count = std::max(1, static_cast<int>(std::round((length + dash) / (2 * dash))));
    double gap = count > 1 ? (length - count * dash) / (count - 1) : 0;
    // A side with room for just one dash is drawn as an unbroken line.
    if (gap < 0 || count == 1) {
      cairo_move_to(cr, sx, sy);
      cairo_line_to(cr, ex, ey);
      cairo_stroke(cr);
    } else {
      double pattern[2] = {dash, gap};
      cairo_set_dash(cr, pattern, 2, 0);
      cairo_move_to(cr, sx, sy);
      cairo_line_to(cr, ex, ey);
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace blink
