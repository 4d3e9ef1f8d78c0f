#include "blink/renderer/core/layout/paint_masks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/dom_strings.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/inline_svg.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/page_container.h"
#include "blink/renderer/platform/graphics/svg_picture.h"

namespace blink {
namespace {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  // std::tolower is undefined for negative values, and a plain char above 127, as in UTF-8 text,
  // can be negative; hence the cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string TrimView(std::string_view s) {
  // The two ends close in on each other, so a blank string stops with b == e and gives an empty
  // result.
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> SplitList(const std::string& value, char sep) {
  std::vector<std::string> out;
  // A gradient has commas and spaces of its own inside its parentheses, so a plain search for
  // `sep` would not do here.
  for (std::string_view part : SplitCssTopLevel(value, sep))
    out.push_back(TrimView(part));
  return out;
}

// The URL inside url(...), unquoted; empty for anything else.
std::string UrlOf(const std::string& token) {
  // Five characters are the shortest form, "url()"; the check also keeps the length computed below
  // from wrapping. Only the prefix is lowercased for the comparison, as a URL's case matters.
  if (token.size() < 5 || LowerAscii(token.substr(0, 4)) != "url(" ||
      token.back() != ')')
    return "";
  // Five is "url(" plus the closing parenthesis: the 12 characters of url("a.png") leave 7, and
  // without the quotes a.png.
  std::string inner = TrimView(std::string_view(token).substr(4, token.size() - 5));
  if (inner.size() >= 2 && (inner[0] == '"' || inner[0] == '\'') &&
      inner.back() == inner[0])
    inner = inner.substr(1, inner.size() - 2);
  return inner;
}

bool IsRepeatWord(const std::string& t) {
  return t == "repeat" || t == "no-repeat" || t == "repeat-x" ||
         t == "repeat-y" || t == "space" || t == "round";
}

bool IsBoxWord(const std::string& t) {
  return t == "border-box" || t == "padding-box" || t == "content-box" ||
         t == "fill-box" || t == "stroke-box" || t == "view-box" ||
         t == "margin-box" || t == "border" || t == "padding" ||
         t == "content";
}

bool IsModeWord(const std::string& t) {
  return t == "alpha" || t == "luminance" || t == "match-source";
}

bool IsCompositeWord(const std::string& t) {
  // Only the yes or no is used here. Asking the operator table itself keeps the words the
  // shorthand accepts the same as those MaskPattern can apply.
  cairo_operator_t op;
  return MaskCompositeOperator(t, &op);
}

// The legacy prefixed names of boxes.
std::string BoxName(const std::string& t) {
  // Words that already end in -box, and `no-clip`, pass through unchanged.
  if (t == "border" || t == "padding" || t == "content") return t + "-box";
  return t;
}

// One layer of the `mask` shorthand: image, position [/ size], repeat.
MaskLayer ReadShorthandLayer(const std::string& text) {
  MaskLayer layer;
  std::string position, size;
  // A word no other kind claims belongs to the position before the slash and to the size after it.
  // So "center / 40px 40px no-repeat" gives position "center", size "40px 40px" and repeat
  // "no-repeat".
  bool after_slash = false;
  int boxes = 0;
  for (std::string_view part : SplitCssTopLevel(text, ' ')) {
    std::string t(part);
    std::string low = LowerAscii(t);
    // A slash may stand alone or stick to its neighbours.
    size_t slash = low.find('/');
    // Tokens with a parenthesis are left out because a URL has slashes of its own. "0/50px" puts
    // "0" in the position and "50px" in the size.
    if (slash != std::string::npos && low.find('(') == std::string::npos) {
      std::string before = low.substr(0, slash), after = low.substr(slash + 1);
      if (!before.empty()) position += (position.empty() ? "" : " ") + before;
      after_slash = true;
      if (!after.empty()) size += (size.empty() ? "" : " ") + after;
      continue;
    }
    // Reads `t`, not the lowercased copy, so the URL keeps its case. `none` leaves an empty image,
    // and the layer still keeps its place in the list.
    if (!UrlOf(t).empty() || low == "none") {
      layer.image = low == "none" ? "" : UrlOf(t);
    } else if (IsRepeatWord(low)) {
      layer.repeat = layer.repeat == "repeat" || !IsRepeatWord(layer.repeat)
                         ? low
                         : layer.repeat + " " + low;
    } else if (IsBoxWord(low)) {
      // The first box is the origin and the clip, a second the clip.
      if (boxes++ == 0) layer.origin = BoxName(low);
      layer.clip = BoxName(low);
    } else if (low == "no-clip") {
      // The origin stays as it is: "content-box no-clip" places the tiles in the content box and
      // lets them paint beyond it.
      layer.clip = low;
    } else if (IsModeWord(low)) {
      layer.mode = low;
    } else if (IsCompositeWord(low)) {
      layer.composite = low;
    } else if (after_slash) {
      size += (size.empty() ? "" : " ") + low;
    } else {
      position += (position.empty() ? "" : " ") + low;
    }
  }
  // Without a value the defaults of MaskLayer stand: "0% 0%" and "auto".
  if (!position.empty()) layer.position = position;
  if (!size.empty()) layer.size = size;
  return layer;
}

// Reads a number with its unit into pixels; `base` is what 100% stands for. `ok` turns false, and
// the result 0, when there is no finite number or the unit is not one of those below.
double Length(const std::string& t, double base, double font_size, bool* ok) {
  char* end = nullptr;
  // strtod stops at the first character it cannot use, and the rest is the unit. "1em" reads as 1
  // and "em", since an exponent would need digits.
  double v = std::strtod(t.c_str(), &end);
  *ok = end != t.c_str() && std::isfinite(v);
  if (!*ok) return 0;
  std::string unit = LowerAscii(end);
  if (unit == "%") return v * base / 100;
  // Only zero may go without a unit; a bare "5" is refused.
  if (unit == "px" || (unit.empty() && v == 0)) return v;
  if (unit == "em" || unit == "rem") return v * font_size;
  // 96 pixels and 72 points both make an inch, so 12pt is 16 pixels.
  if (unit == "pt") return v * 96 / 72;
  *ok = false;
  return 0;
}

// The tile size for an image of `iw` x `ih` (0 when it has none) in an
// area of `aw` x `ah`.
bool TileSize(const std::string& size, double iw, double ih, double aw,
              double ah, double font_size, double* w, double* h) {
  std::vector<std::string> t = SplitList(LowerAscii(size), ' ');
  const bool intrinsic = iw > 0 && ih > 0;
  if (t.size() == 1 && (t[0] == "contain" || t[0] == "cover")) {
    // A gradient has no size of its own to keep in proportion, so both words make it fill the
    // area.
    if (!intrinsic) {
      *w = aw;
      *h = ah;
      return true;
    }
    // For a 100x100 image in a 200x100 area the ratios are 2 and 1: contain takes 1 and gives
    // 100x100, cover takes 2 and gives 200x200.
    double f = t[0] == "contain" ? std::min(aw / iw, ah / ih)
                                 : std::max(aw / iw, ah / ih);
    *w = iw * f;
    *h = ih * f;
    return true;
  }
  // A lone value is the width, and the height follows as `auto`: "50px" makes a square image
  // 50x50, and a gradient 50 wide and as high as the area.
  if (t.empty()) t.push_back("auto");
  if (t.size() == 1) t.push_back("auto");
  // The flags say whether an axis has a usable length. Length clears one when it cannot read the
  // value, which then counts as `auto`.
  bool okw = t[0] != "auto", okh = t[1] != "auto";
  double sw = okw ? Length(t[0], aw, font_size, &okw) : 0;
  double sh = okh ? Length(t[1], ah, font_size, &okh) : 0;
  // With one axis given, the other keeps the image's proportions: 40px of width for a 100x50 image
  // gives 40 * 50 / 100 = 20 of height.
  if (okw && okh) {
    *w = sw;
    *h = sh;
  } else if (okw) {
    *w = sw;
    *h = intrinsic ? sw * ih / iw : ah;
  } else if (okh) {
    *h = sh;
    *w = intrinsic ? sh * iw / ih : aw;
  } else {
    *w = intrinsic ? iw : aw;
    *h = intrinsic ? ih : ah;
  }
  return true;
}

// One axis of a position: where a tile of `tile` starts in `area`.
double Offset(const std::string& t, double area, double tile, double font_size) {
  if (t == "left" || t == "top") return 0;
  if (t == "right" || t == "bottom") return area - tile;
  if (t == "center") return (area - tile) / 2;
  bool ok;
  // A percentage is a share of the free space, not of the area: 100% of 200 with a 50 wide tile is
  // 150, which puts the tile flush right. A tile larger than the area makes the space negative,
  // and 50% still centres it.
  if (!t.empty() && t.back() == '%')
    return Length(t, area - tile, font_size, &ok);
  // Other lengths count from the area's near edge; one that cannot be read puts the tile at that
  // edge.
  double v = Length(t, area, font_size, &ok);
  return ok ? v : 0;
}

void TileOffset(const std::string& position, double aw, double ah, double w,
                double h, double font_size, double* x, double* y) {
  std::vector<std::string> t = SplitList(LowerAscii(position), ' ');
  std::string px = "0%", py = "0%";
  // A single word leaves the other axis centred. "left" with a 50 high tile in a 100 high area
  // gives y = 25. A vertical keyword has to be told apart first, as it would otherwise land on the
  // x axis.
  if (t.size() == 1) {
    if (t[0] == "top" || t[0] == "bottom") {
      py = t[0];
      px = "center";
    } else {
      px = t[0];
      py = "center";
    }
  } else if (t.size() >= 2) {
    // Keywords may come vertical first ("top left").
    if (t[0] == "top" || t[0] == "bottom" || t[1] == "left" || t[1] == "right")
      std::swap(t[0], t[1]);
    px = t[0];
    py = t[1];
  }
  *x = Offset(px, aw, w, font_size);
  *y = Offset(py, ah, h, font_size);
}

// The painting area of a layer: the box `mask-clip` names; null area
// (width < 0) for no-clip.
litehtml::position BoxOfKind(const std::string& kind,
                             const litehtml::element& el,
                             const litehtml::position& border_box) {
  // A word without a branch below keeps the border box. That includes `no-clip`, which
  // PaintAnyLayer tests for itself.
  litehtml::position box = border_box;
  if (kind == "padding-box" || kind == "content-box") {
    litehtml::margins b = el.get_borders();
    box.x += b.left;
    box.y += b.top;
    box.width -= b.left + b.right;
    box.height -= b.top + b.bottom;
  }
  // The content box lies inside both border and padding, so it takes both steps: a 200x100 box
  // with 20 of padding and no border ends as 160x60 at (20, 20).
  if (kind == "content-box") {
    litehtml::margins p = el.get_paddings();
    box.x += p.left;
    box.y += p.top;
    box.width -= p.left + p.right;
    box.height -= p.top + p.bottom;
  }
  // Borders and padding wider than the box would leave a negative size; zero makes the area empty
  // instead.
  box.width = std::max(0, box.width);
  box.height = std::max(0, box.height);
  return box;
}

// Paints one image layer's alpha into the group on `cr`: tiles placed in
// `origin`, painted inside `clip` (everywhere when null).
void PaintLayer(cairo_t* cr, const MaskLayer& layer,
                const litehtml::position& origin,
                const litehtml::position* clip, double font_size,
                PageContainer* container) {
  // Returning without painting leaves the layer transparent in the mask. An empty image is a
  // `none` in the list.
  if (layer.image.empty() || origin.width <= 0 || origin.height <= 0) return;
  const bool gradient = IsGradientImage(layer.image);
  // The surface stays the container's: it is not destroyed below, unlike `tile`, which is created
  // here.
  cairo_surface_t* image =
      gradient ? nullptr : container ? container->GetImage(layer.image) : nullptr;
  // An image that is not there adds no alpha, so if it is the only layer the element is masked
  // away.
  if (!gradient && !image) return;
  double iw = image ? cairo_image_surface_get_width(image) : 0;
  double ih = image ? cairo_image_surface_get_height(image) : 0;
  double w, h;
  TileSize(layer.size, iw, ih, origin.width, origin.height, font_size, &w, &h);
  // Tiles too small to see would take a surface of nothing.
  if (!(w >= 0.5 && h >= 0.5) || w > 16384 || h > 16384) return;
  double ox, oy;
  TileOffset(layer.position, origin.width, origin.height, w, h, font_size, &ox,
             &oy);
  std::vector<std::string> rep = SplitList(LowerAscii(layer.repeat), ' ');
  // An axis tiles unless a word stops it. One word speaks for both axes, two words for x and then
  // y.
  bool rx = true, ry = true;
  if (rep.size() == 1) {
    if (rep[0] == "no-repeat") rx = ry = false;
    else if (rep[0] == "repeat-x") ry = false;
    else if (rep[0] == "repeat-y") rx = false;
  } else if (rep.size() >= 2) {
    rx = rep[0] != "no-repeat";
    ry = rep[1] != "no-repeat";
  }
  cairo_surface_t* tile = nullptr;
  cairo_pattern_t* pattern;
  cairo_matrix_t m;
  if (gradient) {
    // A surface has whole-pixel sides. Rounding up gives at least 1, as sides under half a pixel
    // were turned away above.
    int tw = static_cast<int>(std::ceil(w)), th = static_cast<int>(std::ceil(h));
    tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_t* t = cairo_create(tile);
    PaintGradient(t, layer.image, litehtml::position(0, 0, tw, th), container);
    cairo_destroy(t);
    pattern = cairo_pattern_create_for_surface(tile);
    // A pattern matrix maps user space to the pattern, the reverse of placing it. Hence the minus:
    // the tile's corner in user space must land on the pattern's (0, 0).
    cairo_matrix_init_translate(&m, -(origin.x + ox), -(origin.y + oy));
  } else {
    pattern = cairo_pattern_create_for_surface(image);
    // The translation is added second but applies first: a point is made relative to the tile,
    // then scaled to image pixels. For a 100 pixel image shown 50 wide the factor is 2, so 25 into
    // the tile reads pixel 50.
    cairo_matrix_init_scale(&m, iw / w, ih / h);
    cairo_matrix_translate(&m, -(origin.x + ox), -(origin.y + oy));
  }
  cairo_pattern_set_matrix(pattern, &m);
  // Cairo repeats a pattern on both axes or on neither. For repeat-x it repeats on both, and the
  // rectangle below cuts y down to one row.
  cairo_pattern_set_extend(pattern, rx || ry ? CAIRO_EXTEND_REPEAT
                                             : CAIRO_EXTEND_NONE);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_save(cr);
  // A direction that does not repeat keeps to its one tile.
  double cx = -1e7, cy = -1e7, cw = 2e7, ch = 2e7;
  // Without a clip the starting rectangle is large enough to count as unbounded.
  if (clip) {
    cx = clip->x;
    cy = clip->y;
    cw = clip->width;
    ch = clip->height;
  }
  if (!rx) {
    // The right edge is taken before `cx` moves, since it is computed from the old one. With a
    // clip from 0 to 200 and a 50 wide tile at 150 the right edge is 200, then cx is 150 and cw
    // 50.
    double right = std::min(cx + cw, origin.x + ox + w);
    cx = std::max(cx, origin.x + ox);
    cw = right - cx;
  }
  if (!ry) {
    double bottom = std::min(cy + ch, origin.y + oy + h);
    cy = std::max(cy, origin.y + oy);
    ch = bottom - cy;
  }
  // A tile wholly outside the clip gives a width or height of zero or less. Cairo would draw a
  // negative one as a rectangle to the other side.
  if (cw > 0 && ch > 0) {
    cairo_rectangle(cr, cx, cy, cw, ch);
    cairo_clip(cr);
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
  }
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
  if (tile) cairo_surface_destroy(tile);
}

// The <mask> element a "#id" layer names, in the document of `el`.
const Element* MaskElementOf(const MaskLayer& layer, const litehtml::element& el) {
  if (layer.image.size() < 2 || layer.image[0] != '#') return nullptr;
  LayoutBox* box = LayoutBox::From(&el);
  Element* element = box ? box->dom_element() : nullptr;
  if (!element) return nullptr;
  const Element* target =
      element->GetDocument().getElementById(layer.image.substr(1));
  // An id can sit on any element, so both namespace and name are checked; an HTML element called
  // "mask" does not count.
  if (!target || target->namespaceURI() != kSVGNamespace ||
      target->localName() != "mask")
    return nullptr;
  return target;
}

// The picture of `markup`, parsed once while it is among the last few
// used: a mask painted at every frame is not parsed at every frame.
const SvgPicture* CachedPicture(std::string markup) {
  struct Entry {
    std::string markup;
    std::unique_ptr<SvgPicture> picture;  // null: not SVG librsvg reads
  };
  constexpr size_t kEntries = 8;
  // Each thread has its own list, so no lock is needed. The returned pointer lasts only until
  // later calls on that thread push its entry out; moving entries about does not disturb it, as
  // the picture lives behind a unique_ptr.
  thread_local std::vector<Entry> cache;
  for (size_t i = 0; i < cache.size(); ++i) {
    if (cache[i].markup == markup) {
      // Brings the hit to the front and shifts those before it back by one: A B C with a hit on C
      // becomes C A B.
      std::rotate(cache.begin(), cache.begin() + i, cache.begin() + i + 1);
      return cache.front().picture.get();
    }
  }
  std::string error;
  std::unique_ptr<SvgPicture> picture = SvgPicture::Parse(markup, &error);
  // The markup is moved only now, after Parse has read it. A null picture is stored as well, so
  // markup that failed is not parsed again while it stays in the list.
  Entry entry{std::move(markup), std::move(picture)};
  // With the latest use in front, the last entry is the one unused for longest.
  if (cache.size() == kEntries) cache.pop_back();
  cache.insert(cache.begin(), std::move(entry));
  return cache.front().picture.get();
}

// Paints what a <mask> element makes of the border box: librsvg applies
// it to a white cover of the box's size, as it would to SVG content.
void PaintMaskElementLayer(cairo_t* cr, const Element& mask,
                           const std::string& mode,
                           const litehtml::position& border_box,
                           const litehtml::position* clip) {
  if (border_box.width <= 0 || border_box.height <= 0) return;
  // Only the two explicit modes are passed on; `match-source` becomes an empty type, which asks
  // for no override of the element's own.
  std::string type = mode == "alpha" || mode == "luminance" ? mode : "";
  std::string markup = SerializeSvgMaskCover(mask, border_box.width,
                                             border_box.height, type);
  const SvgPicture* picture = CachedPicture(std::move(markup));
  if (!picture) return;
  cairo_save(cr);
  if (clip) {
    cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
    cairo_clip(cr);
  }
  picture->Draw(cr, border_box.x, border_box.y, border_box.width,
                border_box.height);
  cairo_restore(cr);
}

// Largest side of a raster layer, in device pixels.
constexpr double kMaxRasterSide = 4096;

// An image layer whose luminance is its mask: drawn into an image at the
// device's resolution, its luminance turned into alpha.
cairo_pattern_t* LuminanceLayer(cairo_t* cr, const MaskLayer& layer,
                                const litehtml::position& origin,
                                const litehtml::position& area,
                                double font_size, PageContainer* container) {
  // The caller owns the returned pattern and must destroy it; null means there is nothing to
  // paint.
  if (area.width <= 0 || area.height <= 0) return nullptr;
  double dx = 1, dy = 0, ex = 0, ey = 1;
  cairo_user_to_device_distance(cr, &dx, &dy);
  cairo_user_to_device_distance(cr, &ex, &ey);
  // The lengths of the two transformed unit vectors give the scale even under rotation. The larger
  // one is used so that neither axis loses detail: 2 by 3 gives 3.
  double scale = std::max(std::hypot(dx, dy), std::hypot(ex, ey));
  // A PDF counts in points: its pixels go at its raster resolution (the
  // printer's, when one was chosen).
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_PDF) {
    double x_ppi = 72, y_ppi = 72;
    cairo_surface_get_fallback_resolution(target, &x_ppi, &y_ppi);
    scale *= std::max(x_ppi, y_ppi) / 72;
  }
  // The cap on the sides comes after the clamp and may push the scale below 1: an area 8192 wide
  // gets 0.5, and so a raster 4096 wide.
  scale = std::min({std::clamp(scale, 1.0, 4.0), kMaxRasterSide / area.width,
                    kMaxRasterSide / area.height});
  int w = std::max(1, static_cast<int>(std::ceil(area.width * scale)));
  int h = std::max(1, static_cast<int>(std::ceil(area.height * scale)));
  cairo_surface_t* color = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_t* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  // Cairo reports failure through the status of the surface it returns, not through null, so both
  // still have to be destroyed.
  if (cairo_surface_status(color) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(alpha) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(color);
    cairo_surface_destroy(alpha);
    return nullptr;
  }
  cairo_t* c = cairo_create(color);
  // From here user coordinates work in the raster: the area's corner falls on pixel (0, 0) and one
  // unit covers `scale` pixels.
  cairo_scale(c, scale, scale);
  cairo_translate(c, -area.x, -area.y);
  PaintLayer(c, layer, origin, &area, font_size, container);
  cairo_destroy(c);
  // Drawing may still be pending inside cairo, so it is flushed before the pixels are read
  // directly.
  cairo_surface_flush(color);
  const unsigned char* src = cairo_image_surface_get_data(color);
  unsigned char* dst = cairo_image_surface_get_data(alpha);
  const int ss = cairo_image_surface_get_stride(color);
  const int ds = cairo_image_surface_get_stride(alpha);
  for (int y = 0; y < h; ++y) {
    // ARGB32 pixels are 32-bit words in native byte order; reading whole words makes the shifts
    // below right on any machine.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(src + y * ss);
    for (int x = 0; x < w; ++x) {
      // Premultiplied: the luminance of the colour times its alpha.
      uint32_t p = row[x];
      // The weights add up to 1. White gives 255, and rounding makes that 255.5, hence the clamp;
      // pure green gives 182 of 255.
      double lum = 0.2125 * ((p >> 16) & 0xff) + 0.7154 * ((p >> 8) & 0xff) +
                   0.0721 * (p & 0xff);
      dst[y * ds + x] = static_cast<unsigned char>(std::clamp(lum + 0.5, 0.0, 255.0));
    }
  }
  // The bytes were written behind cairo's back, and this tells it to drop anything it kept of the
  // surface.
  cairo_surface_mark_dirty(alpha);
  cairo_surface_destroy(color);
  // The pattern holds a reference of its own, so ours can go at once.
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(alpha);
  cairo_surface_destroy(alpha);
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, scale, scale);
  cairo_matrix_translate(&m, -area.x, -area.y);
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  return pattern;
}

// Paints one layer, whatever its kind, into the alpha group on `cr`.
void PaintAnyLayer(cairo_t* cr, const MaskLayer& layer,
                   const litehtml::element& el,
                   const litehtml::position& border_box, double font_size,
                   PageContainer* container) {
  const bool no_clip = layer.clip == "no-clip";
  litehtml::position clip = BoxOfKind(layer.clip, el, border_box);
  litehtml::position origin = BoxOfKind(layer.origin, el, border_box);
  if (!layer.image.empty() && layer.image[0] == '#') {
    // A reference that is no mask element masks everything away.
    if (const Element* mask = MaskElementOf(layer, el))
      PaintMaskElementLayer(cr, *mask, layer.mode, border_box,
                            no_clip ? nullptr : &clip);
    return;
  }
  if (layer.mode == "luminance") {
    // A raster needs bounds, so here a layer without clip is held to the border box.
    if (no_clip) clip = border_box;
    if (cairo_pattern_t* p =
            LuminanceLayer(cr, layer, origin, clip, font_size, container)) {
      cairo_save(cr);
      cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
      cairo_clip(cr);
      cairo_set_source(cr, p);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_pattern_destroy(p);
    }
    return;
  }
  PaintLayer(cr, layer, origin, no_clip ? nullptr : &clip, font_size, container);
}

}  // namespace

std::shared_ptr<const MaskStyle> ReadMaskStyle(const litehtml::element& el,
                                               PageContainer* container) {
  auto prop = [&el](const char* name, const char* prefixed) -> std::string {
    // The unprefixed name wins when it has a value. `false` asks for no inheritance: a child does
    // not take over its parent's mask, which already covers it.
    const char* v = el.get_style_property(name, false, nullptr);
    if (!v || !*v) v = el.get_style_property(prefixed, false, nullptr);
    return v && *v ? TrimView(v) : std::string();
  };
  std::vector<MaskLayer> layers;
  std::string images = prop("mask-image", "-webkit-mask-image");
  if (!images.empty()) {
    // The image list fixes the number of layers. An item that is not a url(...) becomes a layer
    // with an empty image, so the lists spread below still line up with the right layers.
    for (const std::string& image : SplitList(images, ',')) {
      MaskLayer layer;
      layer.image = UrlOf(image);
      layers.push_back(layer);
    }
  } else {
    std::string shorthand = prop("mask", "-webkit-mask");
    if (shorthand.empty()) return nullptr;
    for (const std::string& text : SplitList(shorthand, ','))
      layers.push_back(ReadShorthandLayer(text));
  }
  bool any = false;
  for (const MaskLayer& layer : layers) any = any || !layer.image.empty();
  // With no image in any layer there is no mask and the element shows in full. An image that is
  // named but fails to load still makes a style, and that hides the element.
  if (!any) return nullptr;
  // The longhands override what the shorthand said, repeating their lists
  // over the layers.
  auto spread = [&](const char* name, const char* prefixed,
                    std::string MaskLayer::*field) {
    std::string v = prop(name, prefixed);
    if (v.empty()) return;
    std::vector<std::string> list = SplitList(v, ',');
    if (list.empty()) return;
    // A short list starts over: two sizes on three layers go first, second, first. Surplus entries
    // are dropped.
    for (size_t i = 0; i < layers.size(); ++i)
      layers[i].*field = list[i % list.size()];
  };
  spread("mask-size", "-webkit-mask-size", &MaskLayer::size);
  spread("mask-position", "-webkit-mask-position", &MaskLayer::position);
  spread("mask-repeat", "-webkit-mask-repeat", &MaskLayer::repeat);
  spread("mask-clip", "-webkit-mask-clip", &MaskLayer::clip);
  spread("mask-origin", "-webkit-mask-origin", &MaskLayer::origin);
  spread("mask-mode", "mask-mode", &MaskLayer::mode);
  spread("mask-composite", "-webkit-mask-composite", &MaskLayer::composite);
  for (MaskLayer& layer : layers) {
    // These four are later compared as they stand, so they are put in lower case and full box
    // names here. Size, position and repeat are lowercased by the code that paints them.
    layer.clip = BoxName(LowerAscii(layer.clip));
    layer.origin = BoxName(LowerAscii(layer.origin));
    layer.mode = LowerAscii(layer.mode);
    layer.composite = LowerAscii(layer.composite);
  }
  auto style = std::make_shared<MaskStyle>();
  for (MaskLayer& layer : layers) {
    // References into the document and gradients have nothing to load and keep their text.
    if (!layer.image.empty() && layer.image[0] != '#' &&
        !IsGradientImage(layer.image) && container) {
      container->load_image(layer.image.c_str(), nullptr, true);
      layer.image = container->ResolveUrl(layer.image, nullptr);
    }
    style->layers.push_back(std::move(layer));
  }
  return style;
}

bool MaskCompositeOperator(const std::string& composite, cairo_operator_t* op) {
  // The layer being added is cairo's source, and what has been painted below it the destination.
  // `subtract` is therefore OUT: the new layer where there is nothing below.
  static const struct {
    const char* name;
    cairo_operator_t op;
  } kOperators[] = {
      {"add", CAIRO_OPERATOR_OVER},
      {"subtract", CAIRO_OPERATOR_OUT},
      {"intersect", CAIRO_OPERATOR_IN},
      {"exclude", CAIRO_OPERATOR_XOR},
      // The prefixed property's words.
      {"source-over", CAIRO_OPERATOR_OVER},
      {"source-in", CAIRO_OPERATOR_IN},
      {"source-out", CAIRO_OPERATOR_OUT},
      {"source-atop", CAIRO_OPERATOR_ATOP},
      {"destination-over", CAIRO_OPERATOR_DEST_OVER},
      {"destination-in", CAIRO_OPERATOR_DEST_IN},
      {"destination-out", CAIRO_OPERATOR_DEST_OUT},
      {"destination-atop", CAIRO_OPERATOR_DEST_ATOP},
      {"xor", CAIRO_OPERATOR_XOR},
      {"copy", CAIRO_OPERATOR_SOURCE},
      {"clear", CAIRO_OPERATOR_CLEAR},
      {"plus-lighter", CAIRO_OPERATOR_ADD},
  };
  for (const auto& entry : kOperators) {
    if (composite == entry.name) {
      *op = entry.op;
      return true;
    }
  }
  // `op` is left untouched for an unknown word, so a caller needs a default of its own.
  return false;
}

cairo_pattern_t* MaskPattern(cairo_t* cr, const MaskStyle& mask,
                             const litehtml::element& el,
                             const litehtml::position& border_box,
                             double font_size, PageContainer* container) {
  // Only coverage matters for a mask, so the group holds alpha and no colour. The caller owns the
  // pattern returned at the end.
  cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
  // Layers are composited bottom up, the first on top; the bottom one has
  // nothing to combine with.
  for (auto it = mask.layers.rbegin(); it != mask.layers.rend(); ++it) {
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    if (it != mask.layers.rbegin() && !MaskCompositeOperator(it->composite, &op))
      op = CAIRO_OPERATOR_OVER;
    // OVER leaves the group alone wherever the layer is transparent, so such a layer can be
    // painted straight in, without a group of its own.
    if (op == CAIRO_OPERATOR_OVER) {
      PaintAnyLayer(cr, *it, el, border_box, font_size, container);
      continue;
    }
    // Operators that change what lies outside the layer's own tiles take
    // the whole layer as one source.
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    PaintAnyLayer(cr, *it, el, border_box, font_size, container);
    cairo_pattern_t* layer = cairo_pop_group(cr);
    cairo_save(cr);
    cairo_set_operator(cr, op);
    cairo_set_source(cr, layer);
    // The paint is not held to the layer's tiles, so its transparent parts count too: under
    // `intersect` they clear what lies below them.
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(layer);
  }
  return cairo_pop_group(cr);
}

}  // namespace blink
