#include "blink/renderer/core/layout/paint_masks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/page_container.h"

namespace blink {
namespace {

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::vector<std::string> SplitList(const std::string& value, char sep) {
  std::vector<std::string> out;
  for (std::string_view part : SplitCssTopLevel(value, sep))
    out.push_back(TrimView(part));
  return out;
}

// The URL inside url(...), unquoted; empty for anything else.
std::string UrlOf(const std::string& token) {
  if (token.size() < 5 || LowerAscii(token.substr(0, 4)) != "url(" ||
      token.back() != ')')
    return "";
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

bool IsIgnoredWord(const std::string& t) {
  // Boxes, modes and compositing the painter does not vary on.
  return t == "border-box" || t == "padding-box" || t == "content-box" ||
         t == "fill-box" || t == "stroke-box" || t == "view-box" ||
         t == "no-clip" || t == "alpha" || t == "luminance" ||
         t == "match-source" || t == "add" || t == "subtract" ||
         t == "intersect" || t == "exclude";
}

// One layer of the `mask` shorthand: image, position [/ size], repeat.
MaskLayer ReadShorthandLayer(const std::string& text) {
  MaskLayer layer;
  std::string position, size;
  bool after_slash = false;
  for (std::string_view part : SplitCssTopLevel(text, ' ')) {
    std::string t(part);
    std::string low = LowerAscii(t);
    // A slash may stand alone or stick to its neighbours.
    size_t slash = low.find('/');
    if (slash != std::string::npos && low.find('(') == std::string::npos) {
      std::string before = low.substr(0, slash), after = low.substr(slash + 1);
      if (!before.empty()) position += (position.empty() ? "" : " ") + before;
      after_slash = true;
      if (!after.empty()) size += (size.empty() ? "" : " ") + after;
      continue;
    }
    if (!UrlOf(t).empty() || low == "none") {
      layer.image = low == "none" ? "" : UrlOf(t);
    } else if (IsRepeatWord(low)) {
      layer.repeat = layer.repeat == "repeat" || !IsRepeatWord(layer.repeat)
                         ? low
                         : layer.repeat + " " + low;
    } else if (IsIgnoredWord(low)) {
    } else if (after_slash) {
      size += (size.empty() ? "" : " ") + low;
    } else {
      position += (position.empty() ? "" : " ") + low;
    }
  }
  if (!position.empty()) layer.position = position;
  if (!size.empty()) layer.size = size;
  return layer;
}

double Length(const std::string& t, double base, double font_size, bool* ok) {
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  *ok = end != t.c_str() && std::isfinite(v);
  if (!*ok) return 0;
  std::string unit = LowerAscii(end);
  if (unit == "%") return v * base / 100;
  if (unit == "px" || (unit.empty() && v == 0)) return v;
  if (unit == "em" || unit == "rem") return v * font_size;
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
    if (!intrinsic) {
      *w = aw;
      *h = ah;
      return true;
    }
    double f = t[0] == "contain" ? std::min(aw / iw, ah / ih)
                                 : std::max(aw / iw, ah / ih);
    *w = iw * f;
    *h = ih * f;
    return true;
  }
  if (t.empty()) t.push_back("auto");
  if (t.size() == 1) t.push_back("auto");
  bool okw = t[0] != "auto", okh = t[1] != "auto";
  double sw = okw ? Length(t[0], aw, font_size, &okw) : 0;
  double sh = okh ? Length(t[1], ah, font_size, &okh) : 0;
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
  if (!t.empty() && t.back() == '%')
    return Length(t, area - tile, font_size, &ok);
  double v = Length(t, area, font_size, &ok);
  return ok ? v : 0;
}

void TileOffset(const std::string& position, double aw, double ah, double w,
                double h, double font_size, double* x, double* y) {
  std::vector<std::string> t = SplitList(LowerAscii(position), ' ');
  std::string px = "0%", py = "0%";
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

// Paints one layer's alpha into the group on `cr`.
void PaintLayer(cairo_t* cr, const MaskLayer& layer,
                const litehtml::position& area, double font_size,
                PageContainer* container) {
  if (layer.image.empty() || area.width <= 0 || area.height <= 0) return;
  const bool gradient = IsGradientImage(layer.image);
  cairo_surface_t* image =
      gradient ? nullptr : container ? container->GetImage(layer.image) : nullptr;
  if (!gradient && !image) return;
  double iw = image ? cairo_image_surface_get_width(image) : 0;
  double ih = image ? cairo_image_surface_get_height(image) : 0;
  double w, h;
  TileSize(layer.size, iw, ih, area.width, area.height, font_size, &w, &h);
  // Tiles too small to see would take a surface of nothing.
  if (!(w >= 0.5 && h >= 0.5) || w > 16384 || h > 16384) return;
  double ox, oy;
  TileOffset(layer.position, area.width, area.height, w, h, font_size, &ox, &oy);
  std::vector<std::string> rep = SplitList(LowerAscii(layer.repeat), ' ');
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
    int tw = static_cast<int>(std::ceil(w)), th = static_cast<int>(std::ceil(h));
    tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_t* t = cairo_create(tile);
    PaintGradient(t, layer.image, litehtml::position(0, 0, tw, th), container);
    cairo_destroy(t);
    pattern = cairo_pattern_create_for_surface(tile);
    cairo_matrix_init_translate(&m, -(area.x + ox), -(area.y + oy));
  } else {
    pattern = cairo_pattern_create_for_surface(image);
    cairo_matrix_init_scale(&m, iw / w, ih / h);
    cairo_matrix_translate(&m, -(area.x + ox), -(area.y + oy));
  }
  cairo_pattern_set_matrix(pattern, &m);
  cairo_pattern_set_extend(pattern, rx || ry ? CAIRO_EXTEND_REPEAT
                                             : CAIRO_EXTEND_NONE);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
  cairo_save(cr);
  // The mask's painting area is the border box; a direction that does
  // not repeat keeps to its one tile.
  const double ax = area.x, ay = area.y, aw = area.width, ah = area.height;
  double cx = ax, cy = ay, cw = aw, ch = ah;
  if (!rx) {
    cx = std::max(cx, ax + ox);
    cw = std::min(ax + aw, ax + ox + w) - cx;
  }
  if (!ry) {
    cy = std::max(cy, ay + oy);
    ch = std::min(ay + ah, ay + oy + h) - cy;
  }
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

}  // namespace

std::shared_ptr<const MaskStyle> ReadMaskStyle(const litehtml::element& el,
                                               PageContainer* container) {
  auto prop = [&el](const char* name, const char* prefixed) -> std::string {
    const char* v = el.get_style_property(name, false, nullptr);
    if (!v || !*v) v = el.get_style_property(prefixed, false, nullptr);
    return v && *v ? TrimView(v) : std::string();
  };
  std::vector<MaskLayer> layers;
  std::string images = prop("mask-image", "-webkit-mask-image");
  if (!images.empty()) {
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
  if (!any) return nullptr;
  // The longhands override what the shorthand said, repeating their lists
  // over the layers.
  auto spread = [&](const char* name, const char* prefixed,
                    std::string MaskLayer::*field) {
    std::string v = prop(name, prefixed);
    if (v.empty()) return;
    std::vector<std::string> list = SplitList(v, ',');
    if (list.empty()) return;
    for (size_t i = 0; i < layers.size(); ++i)
      layers[i].*field = list[i % list.size()];
  };
  spread("mask-size", "-webkit-mask-size", &MaskLayer::size);
  spread("mask-position", "-webkit-mask-position", &MaskLayer::position);
  spread("mask-repeat", "-webkit-mask-repeat", &MaskLayer::repeat);
  auto style = std::make_shared<MaskStyle>();
  for (MaskLayer& layer : layers) {
    if (!layer.image.empty() && !IsGradientImage(layer.image) && container) {
      container->load_image(layer.image.c_str(), nullptr, true);
      layer.image = container->ResolveUrl(layer.image, nullptr);
    }
    style->layers.push_back(std::move(layer));
  }
  return style;
}

cairo_pattern_t* MaskPattern(cairo_t* cr, const MaskStyle& mask,
                             const litehtml::position& border_box,
                             double font_size, PageContainer* container) {
  cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
  // Layers add up, the first on top.
  for (auto it = mask.layers.rbegin(); it != mask.layers.rend(); ++it)
    PaintLayer(cr, *it, border_box, font_size, container);
  return cairo_pop_group(cr);
}

}  // namespace blink
