/*
 * Reads three things out of a laid-out frame: drag areas, the cursor under the pointer and the
 * content size. Each query starts from the frame's document and its LocalFrameView, gives an empty
 * or default result when either is absent, and keeps no state between calls. Areas and size come
 * from walking the tree and asking the view for client rectangles, rounded through ClampToInt. The
 * cursor comes from the hovered element's computed style, tried item by item through
 * CustomCursorImage and CursorTypeOfKeyword. Layout has to be up to date beforehand, as nothing
 * here runs it.
 */
#include "blink/renderer/core/frame/page_shape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/html_element.h"
#include "cairo.h"

namespace blink {

namespace {

// A page has no more areas than this worth telling the window of; the
// browser refuses longer lists.
constexpr size_t kMaxAppRegions = 1024;
// Larger cursor images are not shown (as browsers do), so not sent.
constexpr int kMaxCursorSize = 128;

// The result is a view into the caller's characters, so it must not outlive them. Only spaces and
// tabs are stripped.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Infinity and NaN become 0, and the limit of 1e9 either way keeps the cast within a 32-bit int.
// Halves round away from zero: 12.5 gives 13.
int ClampToInt(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::clamp(std::round(v), -1e9, 1e9));
}

// The element itself counts as well as its ancestors, and an anchor without href does not make a
// link.
bool InsideLink(const Element* element) {
  for (const Element* e = element; e; e = e->parentElement()) {
    if ((e->HasTagName("a") || e->HasTagName("area")) &&
        e->FastHasAttribute("href"))
      return true;
  }
  return false;
}

// A url() cursor's image, when it is loaded and small enough.
bool CustomCursorImage(LocalFrameView& view, const Document& document,
                       std::string_view item, PageCursor* cursor) {
  // url(x) [hotspot-x hotspot-y]
  size_t open = item.find('(');
  // The last closing parenthesis ends the URL, so in "url(a(1).png) 4 8" the address is "a(1).png"
  // and the rest is "4 8".
  size_t close = item.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos ||
      close < open)
    return false;
  std::string_view url = Trim(item.substr(open + 1, close - open - 1));
  if (url.size() >= 2 && (url.front() == '"' || url.front() == '\'') &&
      url.back() == url.front())
    url = url.substr(1, url.size() - 2);
  int hx = 0, hy = 0;
  std::string rest(Trim(item.substr(close + 1)));
  // Both hotspot numbers are needed; "4" alone reads one value and puts the hotspot back to 0,0.
  if (!rest.empty() && std::sscanf(rest.c_str(), "%d %d", &hx, &hy) != 2)
    hx = hy = 0;
  GURL resolved = document.CompleteURL(std::string(url));
  if (!resolved.is_valid()) return false;
  cairo_surface_t* image = view.FetchedImage(resolved.spec());
  if (!image || cairo_surface_get_type(image) != CAIRO_SURFACE_TYPE_IMAGE)
    return false;
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  // All checks come before the first write to the cursor, so a refused image leaves it untouched
  // for the next item of the list.
  if (width <= 0 || height <= 0 || width > kMaxCursorSize ||
      height > kMaxCursorSize)
    return false;
  cairo_surface_t* argb =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(argb);
  cairo_set_source_surface(cr, image, 0, 0);
  // The source operator replaces the pixels, alpha included, instead of blending. Painting onto an
  // ARGB32 surface also brings images of other cairo formats to the one layout the result
  // promises.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo needs a flush before the pixels are read directly.
  cairo_surface_flush(argb);
  const int stride = cairo_image_surface_get_stride(argb);
  const uint8_t* data = cairo_image_surface_get_data(argb);
  cursor->pixels.resize(static_cast<size_t>(width) * height * 4);
  // Cairo may pad its rows, so each is copied from its stride offset to a packed one: at width 10,
  // row 2 starts at byte 80 of the result wherever it starts in the surface.
  for (int y = 0; y < height; ++y) {
    std::memcpy(cursor->pixels.data() + static_cast<size_t>(y) * width * 4,
                data + static_cast<size_t>(y) * stride,
                static_cast<size_t>(width) * 4);
  }
  // Only the surface created here is released; the image from the view is left alone.
  cairo_surface_destroy(argb);
  // No keyword in CursorTypeOfKeyword maps to this number, so it tells an image cursor from the
  // others.
  cursor->type = 45;
  cursor->width = width;
  cursor->height = height;
  // The hotspot is kept on the image: an x of 40 on a 32-pixel-wide image becomes 31, and a
  // negative one becomes 0.
  cursor->hotspot_x = std::clamp(hx, 0, width - 1);
  cursor->hotspot_y = std::clamp(hy, 0, height - 1);
  return true;
}

}  // namespace

// The comparison is exact, case included. "auto" and "default" both give 0, so a caller that
// treats them differently has to look at the keyword itself.
int CursorTypeOfKeyword(const std::string& keyword) {
  static const struct {
    const char* name;
    int type;
  } kKeywords[] = {
      {"default", 0},       {"auto", 0},           {"crosshair", 1},
      {"pointer", 2},       {"text", 3},           {"wait", 4},
      {"help", 5},          {"e-resize", 6},       {"n-resize", 7},
      {"ne-resize", 8},     {"nw-resize", 9},      {"s-resize", 10},
      {"se-resize", 11},    {"sw-resize", 12},     {"w-resize", 13},
      {"ns-resize", 14},    {"ew-resize", 15},     {"nesw-resize", 16},
      {"nwse-resize", 17},  {"col-resize", 18},    {"row-resize", 19},
      {"all-scroll", 20},   {"move", 29},          {"vertical-text", 30},
      {"cell", 31},         {"context-menu", 32},  {"alias", 33},
      {"progress", 34},     {"no-drop", 35},       {"copy", 36},
      {"none", 37},         {"not-allowed", 38},   {"zoom-in", 39},
      {"zoom-out", 40},     {"grab", 41},          {"grabbing", 42},
  };
  for (const auto& k : kKeywords) {
    if (keyword == k.name) return k.type;
  }
  return -1;
}

std::vector<AppRegion> CollectAppRegions(LocalFrame& frame) {
  std::vector<AppRegion> regions;
  Document* document = frame.GetDocument();
  LocalFrameView* view = frame.View();
  if (!document || !view) return regions;
  for (Node* n = document->firstChild(); n && regions.size() < kMaxAppRegions;
       n = n->NextInPreOrder(document)) {
    if (!n->IsElementNode()) continue;
    const Element& element = static_cast<const Element&>(*n);
    // The specified value is asked for so that a child of a drag area does not add an area of its
    // own. The unprefixed property wins; the prefixed one is read only when it is empty.
    std::string value = view->SpecifiedValue(element, "app-region");
    if (value.empty())
      value = view->SpecifiedValue(element, "-webkit-app-region");
    if (value != "drag" && value != "no-drag") continue;
    // An element can have several boxes, such as a link broken over lines, and each becomes its
    // own area.
    for (const LayoutRect& rect : view->ClientRects(element)) {
      if (rect.width <= 0 || rect.height <= 0) continue;
      regions.push_back({value == "drag", ClampToInt(rect.x),
                         ClampToInt(rect.y), ClampToInt(rect.width),
                         ClampToInt(rect.height)});
      // The outer loop's test runs only between elements, so the limit is checked here too for an
      // element with many boxes.
      if (regions.size() == kMaxAppRegions) break;
    }
  }
  return regions;
}

PageCursor CursorUnderPointer(LocalFrame& frame) {
  PageCursor cursor;
  LocalFrame* f = &frame;
  Element* hovered = f->GetDocument() ? f->GetDocument()->HoverElement() : nullptr;
  // Into the frame of a hovered <iframe>, which has its own hovering.
  while (hovered && hovered->HasTagName("iframe")) {
    LocalFrame* child = static_cast<HTMLIFrameElement*>(hovered)->content_frame();
    Element* inner = child && child->GetDocument()
                         ? child->GetDocument()->HoverElement()
                         : nullptr;
    // With nothing hovered inside the child, the iframe element itself supplies the cursor.
    if (!inner) break;
    // The frame moves together with the element, so the style is later asked of the view that
    // belongs to it.
    f = child;
    hovered = inner;
  }
  LocalFrameView* view = f->View();
  // An element taken out of the tree while hovered gives the default cursor.
  if (!hovered || !view || !hovered->isConnected()) return cursor;
  const std::string value = view->ComputedValue(*hovered, "cursor");
  // A list: url() images in turn, then a keyword.
  std::string_view rest(value);
  while (!rest.empty()) {
    size_t comma = std::string_view::npos;
    int depth = 0;
    for (size_t i = 0; i < rest.size(); ++i) {
      // Commas inside parentheses belong to the URL: "url(a,b.png) 2 2, move" splits into two
      // items, not three.
      if (rest[i] == '(') ++depth;
      else if (rest[i] == ')') --depth;
      else if (rest[i] == ',' && depth == 0) { comma = i; break; }
    }
    std::string_view item = Trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view()
                                           : rest.substr(comma + 1);
    if (item.rfind("url(", 0) == 0) {
      if (CustomCursorImage(*view, hovered->GetDocument(), item, &cursor))
        return cursor;
      // An image that cannot be used hands over to the next item, so "url(none.png) 2 2, move"
      // ends at "move".
      continue;
    }
    const std::string keyword(item);
    int type = CursorTypeOfKeyword(keyword);
    if (type < 0) continue;
    // "auto" is 0 in the table, but over a link it shows the same cursor as "pointer".
    if (keyword == "auto" && InsideLink(hovered)) type = 2;
    cursor.type = type;
    return cursor;
  }
  // Reached when no item could be used, for instance an unknown keyword alone; the element is then
  // treated as if it said "auto".
  if (InsideLink(hovered)) cursor.type = 2;
  return cursor;
}

// Both outputs are zeroed first, so a frame without a root element or view reports 0 by 0. The
// pointers must not be null.
void PreferredSize(LocalFrame& frame, int* width, int* height) {
  *width = *height = 0;
  Document* document = frame.GetDocument();
  LocalFrameView* view = frame.View();
  Element* root = document ? document->documentElement() : nullptr;
  if (!root || !view) return;
  const BoxMetrics metrics = view->Metrics(*root);
  // The content's height: the lowest bottom edge of the elements (the root
  // and the body reach down to the viewport's bottom whatever they hold,
  // so a page smaller than its view would never say so), scroll taken out.
  double bottom = 0;
  for (Node* node = root->firstChild(); node; node = node->NextInPreOrder(root)) {
    if (!node->IsElementNode()) continue;
    auto* element = static_cast<Element*>(node);
    if (element->HasTagName("body")) continue;
    // Client rectangles are relative to the viewport, so the scroll offset is added back at the
    // end: a lowest edge at 500 with the page scrolled by 300 gives a height of 800. Boxes with
    // neither width nor height are ignored.
    for (const LayoutRect& rect : view->ClientRects(*element)) {
      if (rect.width > 0 || rect.height > 0)
        bottom = std::max(bottom, rect.y + rect.height);
    }
  }
  *width = ClampToInt(metrics.scroll_width);
  *height = ClampToInt(bottom + view->Viewport().scroll_y);
}

}  // namespace blink
