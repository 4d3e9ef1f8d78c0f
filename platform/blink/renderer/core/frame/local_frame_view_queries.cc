// What scripts read of the layout: boxes, scroll offsets, the element at a
// point, computed styles, media queries.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>

#include <litehtml/litehtml.h>

#include "blink/renderer/core/css/media_query_evaluator.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/forms/html_form_controls.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/custom_properties.h"
#include "blink/renderer/core/layout/form_control_painter.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/paint_effects.h"
#include "blink/renderer/core/layout/style_values.h"

namespace blink {

namespace {

// Answers questions about the page from its finished layout: box geometry, scroll offsets, hit
// tests and computed style text. Most queries go through RenderedBox, which brings layout up to
// date and gives null for an element that is not shown, so each has its own answer for that case.
// Boxes come from layout_ in document coordinates, and the scroll offset is subtracted where a
// caller wants viewport coordinates. The scrolling methods share one order: WillScroll with the
// old offsets, then SetScroll, then ScrollHappened if something moved, then ScrollEnded unless
// smooth_starts_ is set. Computed styles are driven by the kComputedProperties table, with special
// cases tried before the plain text value.
bool IsInlineBox(const litehtml::element& el) {
  litehtml::style_display d = el.get_display();
  return d == litehtml::display_inline || d == litehtml::display_inline_text;
}

// `dx` and `dy` are subtracted, so passing the scroll offset turns a document position into a
// viewport one: x 500 with a scroll of 120 gives 380. The size is unchanged.
LayoutRect ToRect(const litehtml::position& p, int dx = 0, int dy = 0) {
  return {static_cast<double>(p.x - dx), static_cast<double>(p.y - dy),
          static_cast<double>(p.width), static_cast<double>(p.height)};
}

// The offset that brings [start, start + size) into [view, view + extent)
// as `align` says.
int AlignDelta(int start, int size, int view, int extent,
               ScrollAlignment align) {
  // The result is added to a scroll offset: positive scrolls further, negative scrolls back. With
  // a view of 100 to 150 and a target of 170 to 190, kStart gives 70, kEnd gives 40 and kCenter
  // gives 180 - 125 = 55.
  switch (align) {
    case ScrollAlignment::kStart:
      return start - view;
    case ScrollAlignment::kEnd:
      return start + size - (view + extent);
    case ScrollAlignment::kCenter:
      return start + size / 2 - (view + extent / 2);
    case ScrollAlignment::kNearest:
      // A target larger than the view cannot fit, so its start edge wins. Otherwise the nearer
      // edge is used: for a view of 100 to 150, a target at 80 gives -20, one ending at 190 gives
      // 40, and one already inside gives 0.
      if (start < view || size > extent) return start - view;
      if (start + size > view + extent) return start + size - (view + extent);
      return 0;
    case ScrollAlignment::kCenterIfNeeded:
      // A target wholly in view does not move. One that is even partly outside is centred, not
      // merely brought to the edge.
      if (start >= view && start + size <= view + extent) return 0;
      return start + size / 2 - (view + extent / 2);
  }
  return 0;
}

// Six significant digits with trailing zeros dropped: 12.0 becomes "12px" and 33.33333333 becomes
// "33.3333px".
std::string Px(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%.6g", value);
  return std::string(buffer) + "px";
}

// An opaque colour takes the three-part form. Otherwise the alpha byte is scaled to 0..1 with
// three significant digits, so 128 is written as 0.502 and 0 as 0.
std::string Rgb(const litehtml::web_color& c) {
  char buffer[64];
  if (c.alpha == 255) {
    std::snprintf(buffer, sizeof(buffer), "rgb(%d, %d, %d)", c.red, c.green,
                  c.blue);
  } else {
    std::snprintf(buffer, sizeof(buffer), "rgba(%d, %d, %d, %.3g)", c.red,
                  c.green, c.blue, c.alpha / 255.0);
  }
  return buffer;
}

// `value` with its lengths in px: em of the element's font size, rem of
// the root's (values in functions are left as written).
std::string LengthsInPx(const std::string& value, double em, double rem) {
  std::string out;
  size_t i = 0;
  // Tokens are split at single spaces and joined again with one. A run of spaces yields empty
  // tokens, which add nothing, so the spacing is normalised on the way. With em 16, "1em  0"
  // becomes "16px 0px".
  while (i < value.size()) {
    size_t end = value.find(' ', i);
    if (end == std::string::npos) end = value.size();
    std::string token = value.substr(i, end - i);
    char* unit = nullptr;
    // strtod leaves `unit` at the first character it did not use, so the rest of the token is the
    // unit. If it still points at the start, there was no number and the token is a keyword, which
    // is kept.
    double number = std::strtod(token.c_str(), &unit);
    std::string u = unit ? unit : "";
    if (!token.empty() && unit != token.c_str() &&
        token.find('(') == std::string::npos) {
      // A bare number counts as a length only when it is zero. Other unitless numbers, percentages
      // and units not named here pass through unchanged.
      if (u == "px" || (u.empty() && number == 0)) token = Px(number);
      else if (u == "em") token = Px(number * em);
      else if (u == "rem") token = Px(number * rem);
      else if (u == "pt") token = Px(number * 4 / 3);
    }
    if (!out.empty() && !token.empty()) out += ' ';
    out += token;
    i = end + 1;
  }
  return out;
}

// A box-shadow or text-shadow as browsers give it: per shadow the colour
// (the text's when unset), every length in px (box shadows with a spread),
// then inset.
std::string ComputedShadow(const std::string& value, bool box,
                           const litehtml::web_color& current, double em,
                           double rem,
                           litehtml::document_container* container) {
  // "none" has to be caught first, as the loop would otherwise read it as a layer and build a
  // shadow from it.
  if (value == "none") return value;
  std::string out;
  size_t start = 0;
  int depth = 0;
  // The loop runs one step past the end and sees a made-up comma there, so the last layer is
  // flushed by the same code as the others. Commas inside parentheses, as in rgb(1, 2, 3), have
  // depth above 0 and do not split.
  for (size_t i = 0; i <= value.size(); ++i) {
    char c = i < value.size() ? value[i] : ',';
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c != ',' || depth > 0) continue;
    std::string layer = value.substr(start, i - start);
    start = i + 1;
    // Each layer starts again from the text colour and no inset, so nothing carries over from the
    // layer before it.
    std::string colour = Rgb(current), lengths, inset;
    int count = 0;
    size_t j = 0;
    while (j < layer.size()) {
      while (j < layer.size() && layer[j] == ' ') ++j;
      size_t k = j;
      int d = 0;
      // A token ends at a space outside parentheses, which keeps a colour function with spaces in
      // one piece.
      while (k < layer.size() && (layer[k] != ' ' || d > 0)) {
        if (layer[k] == '(') ++d;
        if (layer[k] == ')') --d;
        ++k;
      }
      std::string token = layer.substr(j, k - j);
      j = k;
      if (token.empty()) continue;
      litehtml::web_color parsed;
      if (token == "inset") {
        // The leading space is part of the text, so it can be appended as it is, after the
        // lengths, wherever the page wrote the keyword.
        inset = " inset";
      } else if (ParseCssColor(token, container, &parsed) &&
                 !g_ascii_isdigit(token[0]) && token[0] != '-' &&
                 token[0] != '.') {
        colour = Rgb(parsed);
      } else {
        // Whatever is neither inset nor a colour is taken as a length. Tokens starting with a
        // digit, a minus or a dot come here even if the colour parser would accept them.
        lengths += " " + LengthsInPx(token, em, rem);
        ++count;
      }
    }
    // Omitted lengths are filled with zeros: four for a box shadow (two offsets, blur, spread),
    // three for a text shadow. With `box` set, "1px 2px red" becomes "rgb(255, 0, 0) 1px 2px 0px
    // 0px".
    for (; count < (box ? 4 : 3); ++count) lengths += " 0px";
    if (!out.empty()) out += ", ";
    out += colour + lengths + inset;
  }
  return out;
}

// The properties a computed style lists, with what they hold when no rule
// sets them. The engine keeps the values it does not use as text; those
// are given as the page wrote them.
struct ComputedProperty {
  const char* name;
  // Passed on to get_style_property, where it decides whether an unset value is looked for on the
  // ancestors.
  bool inherited;
  // Returned when the lookup finds nothing or an empty text. The border colours and font-size have
  // "" here because ComputedValue answers them from the box before it would need this.
  const char* initial;
};

// A property without a row here is unknown to ComputedValue, which then returns an empty string,
// even if a branch for it exists there. Scripts see the names in this order through
// ComputedProperties.
constexpr ComputedProperty kComputedProperties[] = {
    {"accent-color", true, "auto"},
    {"align-content", false, "normal"},
    {"align-items", false, "normal"},
    {"align-self", false, "auto"},
    {"animation-delay", false, "0s"},
    {"animation-direction", false, "normal"},
    {"animation-duration", false, "0s"},
    {"animation-fill-mode", false, "none"},
    {"animation-iteration-count", false, "1"},
    {"animation-name", false, "none"},
    {"animation-timing-function", false, "ease"},
    {"aspect-ratio", false, "auto"},
    {"backdrop-filter", false, "none"},
    {"backface-visibility", false, "visible"},
    {"background-attachment", false, "scroll"},
    {"background-clip", false, "border-box"},
    {"background-color", false, "rgba(0, 0, 0, 0)"},
    {"background-image", false, "none"},
    {"background-origin", false, "padding-box"},
    {"background-position", false, "0% 0%"},
    {"background-repeat", false, "repeat"},
    {"background-size", false, "auto"},
    {"border-bottom-color", false, ""},
    {"border-bottom-left-radius", false, "0px"},
    {"border-bottom-right-radius", false, "0px"},
    {"border-bottom-style", false, "none"},
    {"border-bottom-width", false, "0px"},
    {"border-collapse", true, "separate"},
    {"border-left-color", false, ""},
    {"border-left-style", false, "none"},
    {"border-left-width", false, "0px"},
    {"border-right-color", false, ""},
    {"border-right-style", false, "none"},
    {"border-right-width", false, "0px"},
    {"border-spacing", true, "0px 0px"},
    {"border-top-color", false, ""},
    {"border-top-left-radius", false, "0px"},
    {"border-top-right-radius", false, "0px"},
    {"border-top-style", false, "none"},
    {"border-top-width", false, "0px"},
    {"bottom", false, "auto"},
    {"box-shadow", false, "none"},
    {"box-sizing", false, "content-box"},
    {"caption-side", true, "top"},
    {"clear", false, "none"},
    {"clip-path", false, "none"},
    {"color", true, "rgb(0, 0, 0)"},
    {"column-count", false, "auto"},
    {"column-gap", false, "normal"},
    {"contain", false, "none"},
    {"content", false, "normal"},
    {"cursor", true, "auto"},
    {"direction", true, "ltr"},
    {"display", false, "inline"},
    {"empty-cells", true, "show"},
    {"filter", false, "none"},
    {"flex-basis", false, "auto"},
    {"flex-direction", false, "row"},
    {"flex-grow", false, "0"},
    {"flex-shrink", false, "1"},
    {"flex-wrap", false, "nowrap"},
    {"float", false, "none"},
    {"font-family", true, ""},
    {"font-size", true, ""},
    {"font-stretch", true, "100%"},
    {"font-style", true, "normal"},
    {"font-variant", true, "normal"},
    {"font-weight", true, "400"},
    {"grid-auto-flow", false, "row"},
    {"grid-column-end", false, "auto"},
    {"grid-column-start", false, "auto"},
    {"grid-row-end", false, "auto"},
    {"grid-row-start", false, "auto"},
    {"grid-template-areas", false, "none"},
    {"grid-template-columns", false, "none"},
    {"grid-template-rows", false, "none"},
    {"height", false, "auto"},
    {"isolation", false, "auto"},
    {"justify-content", false, "normal"},
    {"justify-items", false, "normal"},
    {"justify-self", false, "auto"},
    {"left", false, "auto"},
    {"letter-spacing", true, "normal"},
    {"line-height", true, "normal"},
    {"list-style-image", true, "none"},
    {"list-style-position", true, "outside"},
    {"list-style-type", true, "disc"},
    {"margin-bottom", false, "0px"},
    {"margin-left", false, "0px"},
    {"margin-right", false, "0px"},
    {"margin-top", false, "0px"},
    {"max-height", false, "none"},
    {"max-width", false, "none"},
    {"min-height", false, "auto"},
    {"min-width", false, "auto"},
    {"mix-blend-mode", false, "normal"},
    {"object-fit", false, "fill"},
    {"object-position", false, "50% 50%"},
    {"opacity", false, "1"},
    {"order", false, "0"},
    {"outline-offset", false, "0px"},
    {"outline-style", false, "none"},
    {"overflow-wrap", true, "normal"},
    {"overflow-x", false, "visible"},
    {"overflow-y", false, "visible"},
    {"padding-bottom", false, "0px"},
    {"padding-left", false, "0px"},
    {"padding-right", false, "0px"},
    {"padding-top", false, "0px"},
    {"perspective", false, "none"},
    {"pointer-events", true, "auto"},
    {"position", false, "static"},
    {"resize", false, "none"},
    {"right", false, "auto"},
    {"row-gap", false, "normal"},
    {"scroll-behavior", false, "auto"},
    {"tab-size", true, "8"},
    {"table-layout", false, "auto"},
    {"text-align", true, "start"},
    {"text-decoration-line", false, "none"},
    {"text-decoration-style", false, "solid"},
    {"text-indent", true, "0px"},
    {"text-overflow", false, "clip"},
    {"text-shadow", true, "none"},
    {"text-transform", true, "none"},
    {"top", false, "auto"},
    {"transform", false, "none"},
    {"transition-delay", false, "0s"},
    {"transition-duration", false, "0s"},
    {"transition-property", false, "all"},
    {"transition-timing-function", false, "ease"},
    {"unicode-bidi", false, "normal"},
    {"user-select", false, "auto"},
    {"vertical-align", false, "baseline"},
    {"visibility", true, "visible"},
    {"white-space", true, "normal"},
    {"width", false, "auto"},
    {"will-change", false, "auto"},
    {"word-break", true, "normal"},
    {"word-spacing", true, "0px"},
    {"z-index", false, "auto"},
};

// A linear search for the exact name, case included. Null means the property is not listed;
// shorthands such as "margin" have no row.
const ComputedProperty* FindComputedProperty(const std::string& name) {
  for (const ComputedProperty& p : kComputedProperties) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

// Indexed by litehtml's style_display value, so the order must match that enum. The last entry
// stands for display_inline_text, which scripts see as "inline".
const char* const kDisplayNames[] = {
    "none",         "block",        "inline",
    "inline-block", "inline-table", "list-item",
    "table",        "table-caption", "table-cell",
    "table-column", "table-column-group", "table-footer-group",
    "table-header-group", "table-row", "table-row-group",
    "inline"};
// Indexed by litehtml's element_position value, in the same order.
const char* const kPositionNames[] = {"static", "relative", "absolute",
                                      "fixed"};

}  // namespace

// Lays out first, so the box and what is read from it afterwards are current. The whole parent
// chain is checked, since an element inside a display:none ancestor has a box of its own whose
// display says nothing about being hidden. Callers must handle null.
litehtml::element::ptr LocalFrameView::RenderedBox(const Element& element) {
  UpdateLayout();
  litehtml::element::ptr box = mirror_.BoxOf(element);
  for (auto e = box; e; e = e->parent()) {
    if (e->get_display() == litehtml::display_none) return nullptr;
  }
  return box;
}

// As a RenderedBox call this can run layout. An element scrolled out of view still counts as
// rendered, because only the box and display are looked at.
bool LocalFrameView::IsRendered(const Element& element) {
  return RenderedBox(element) != nullptr;
}

// Returns whether something scrolled. `from` may be null, or have no rendered box; ScrollFrom then
// gets a null box.
bool LocalFrameView::ScrollForUser(Element* from, int dx, int dy) {
  litehtml::element::ptr box = from ? RenderedBox(*from) : nullptr;
  // RenderedBox has already laid out when `from` is given, but without it nothing has, and the
  // scroll needs current sizes.
  if (!box) UpdateLayout();
  litehtml::element::ptr scrolled;
  // The user's scrolling takes over from smooth scrolls under way.
  smooth_scroll_.CancelAll();
  if (!layout_.ScrollFrom(box, dx, dy, &scrolled)) return false;
  // A null element stands for the viewport, the same convention the scripted scrolls below use.
  ScrollHappened(scrolled ? LayoutMirror::ElementOf(scrolled.get()) : nullptr);
  return true;
}

// `x` and `y` are viewport coordinates. They are made relative to the content box before the
// layout box is asked: with the border box at 100, a scroll of 20, a border of 2 and padding of 3,
// the content starts at 85, so x 90 is passed on as 5. Nothing is returned when the control is not
// rendered or has no LayoutBox.
std::optional<size_t> LocalFrameView::TextOffsetAt(const Element& control,
                                                   int x, int y) {
  litehtml::element::ptr box = RenderedBox(control);
  LayoutBox* layout_box = box ? LayoutBox::From(box.get()) : nullptr;
  if (!layout_box) return std::nullopt;
  litehtml::position border = layout_.BorderBox(*box);
  int left = border.x - layout_.scroll_x() + box->border_left() +
             box->padding_left();
  int top = border.y - layout_.scroll_y() + box->border_top() +
            box->padding_top();
  return layout_box->TextOffsetAt(x - left, y - top);
}

// Each box is made from the one around it: the border box in viewport coordinates, less the
// borders for the padding box, less the paddings for the content box. A border box 100 wide with
// borders of 2 and paddings of 3 gives widths of 96 and 90.
std::optional<LocalFrameView::ControlBoxes> LocalFrameView::ControlBoxesOf(
    const Element& control) {
  litehtml::element::ptr box = RenderedBox(control);
  if (!box) return std::nullopt;
  ControlBoxes boxes;
  boxes.border = layout_.BorderBox(*box);
  boxes.border.x -= layout_.scroll_x();
  boxes.border.y -= layout_.scroll_y();
  boxes.padding = boxes.border;
  boxes.padding -= box->get_borders();
  boxes.content = boxes.padding;
  boxes.content -= box->get_paddings();
  return boxes;
}

// Gives a row index counted from the top of the content box, or -1 outside it. The index comes
// from heights alone and is not compared with the number of options, so callers must check it
// against the list.
int LocalFrameView::ListBoxOptionAt(const Element& select, int x, int y) {
  std::optional<ControlBoxes> boxes = ControlBoxesOf(select);
  litehtml::element::ptr box = RenderedBox(select);
  if (!boxes || !box) return -1;
  const litehtml::position& c = boxes->content;
  // Sideways the padding counts as part of a row, but above and below the rows it does not. The
  // right and bottom edges are exclusive.
  if (x < boxes->padding.x || x >= boxes->padding.right() || y < c.y ||
      y >= c.bottom()) {
    return -1;
  }
  litehtml::font_metrics fm;
  box->get_font(&fm);
  // At least 1, so the division below cannot be by zero. With rows of 18 px, a point 40 px down is
  // in row 2.
  const int row = std::max(1, fm.height + kListBoxRowSpacing);
  return (y - c.y) / row;
}

void LocalFrameView::ShowValidationMessage(const Element& control,
                                           const std::string& message) {
  std::optional<ControlBoxes> boxes = ControlBoxesOf(control);
  if (!boxes)
    return;
  // The bubble is given the control's border box in viewport coordinates together with the
  // viewport size, so both are in the same space. A control that is not rendered shows no message.
  validation_bubble_.Show(boxes->border, message, viewport_width(),
                          viewport_height());
}

bool LocalFrameView::OpenSelectPopup(HTMLSelectElement& select) {
  std::optional<ControlBoxes> boxes = ControlBoxesOf(select);
  if (!boxes) return false;
  select_popup_.Open(select, boxes->border, RenderedBox(select),
                     layout_.container(), viewport_width(), viewport_height());
  // The popup itself is asked, so a call to Open that did not leave it open is reported as false.
  return select_popup_.IsOpen();
}

// No value means the control has no rendered LayoutBox; otherwise the answer is the layout box's
// own.
std::optional<size_t> LocalFrameView::OffsetOnAdjacentLine(
    const Element& control, size_t offset, bool down) {
  litehtml::element::ptr box = RenderedBox(control);
  LayoutBox* layout_box = box ? LayoutBox::From(box.get()) : nullptr;
  if (!layout_box) return std::nullopt;
  return layout_box->OffsetOnAdjacentLine(offset, down);
}

// One rectangle per fragment, in viewport coordinates; an inline element broken over lines can
// have several. The list is empty when the element is not rendered, which callers such as
// StartDragImage test before taking the first.
std::vector<LayoutRect> LocalFrameView::ClientRects(const Element& element) {
  std::vector<LayoutRect> out;
  litehtml::element::ptr box = RenderedBox(element);
  if (!box) return out;
  for (const litehtml::position& f : layout_.Fragments(*box))
    out.push_back(ToRect(f, layout_.scroll_x(), layout_.scroll_y()));
  return out;
}

// Fills the offset, client and scroll values in that order and returns early where the later ones
// do not apply. Fields not reached keep the defaults of BoxMetrics, as does everything for an
// element that is not rendered.
BoxMetrics LocalFrameView::Metrics(const Element& element) {
  BoxMetrics m;
  litehtml::element::ptr box = RenderedBox(element);
  if (!box) return m;
  Document* document = mirror_.document();
  Element* root = document->documentElement();
  HTMLElement* body = document->body();
  const bool fixed =
      box->get_element_position() == litehtml::element_position_fixed;
  const bool positioned =
      box->get_element_position() != litehtml::element_position_static;

  // offsetParent: the nearest positioned ancestor (a table cell or table
  // for boxes that are not positioned themselves), else the body.
  if (&element != root && &element != body && !fixed) {
    for (Element* a = element.parentElement(); a; a = a->parentElement()) {
      litehtml::element::ptr abox = mirror_.BoxOf(*a);
      // Ancestors without a box are passed over, so an offset parent found here has a box to
      // measure from below.
      if (!abox) continue;
      bool candidate =
          abox->get_element_position() != litehtml::element_position_static ||
          a == body ||
          (!positioned && (a->HasTagName("td") || a->HasTagName("th") ||
                           a->HasTagName("table")));
      if (candidate) {
        m.offset_parent = a;
        break;
      }
    }
  }
  // Read with the same flag as the offset parent's box below, so that the two can be subtracted.
  litehtml::position border = layout_.BorderBox(*box, false);
  m.offset_left = border.x;
  m.offset_top = border.y;
  m.offset_width = border.width;
  m.offset_height = border.height;
  // Offsets run from the inside of the parent's border: a box at 120 in a parent at 100 with a 2
  // px border gives 18. With the body, or no offset parent, the position stays as measured.
  if (m.offset_parent && m.offset_parent != body) {
    litehtml::element::ptr pbox = mirror_.BoxOf(*m.offset_parent);
    litehtml::position pborder = layout_.BorderBox(*pbox, false);
    m.offset_left -= pborder.x + pbox->border_left();
    m.offset_top -= pborder.y + pbox->border_top();
  }

  // The root element speaks for the viewport: its client size is the viewport's, and its scroll
  // values are the page's. The scroll size is never less than the viewport.
  if (&element == root) {
    m.client_width = viewport_width();
    m.client_height = viewport_height();
    m.scroll_left = layout_.scroll_x();
    m.scroll_top = layout_.scroll_y();
    m.scroll_width = std::max(viewport_width(), layout_.document_width());
    m.scroll_height = std::max(viewport_height(), layout_.document_height());
    return m;
  }
  // Inline boxes report no client or scroll values, so those stay at their defaults.
  if (IsInlineBox(*box)) return m;
  m.client_left = box->border_left();
  m.client_top = box->border_top();
  const litehtml::position& content = box->get_position();
  // The client size is content plus padding, without the border: 90 of content with paddings of 5
  // gives 100.
  m.client_width = content.width + box->padding_left() + box->padding_right();
  m.client_height =
      content.height + box->padding_top() + box->padding_bottom();
  LayoutBox* layout_box = LayoutBox::From(box.get());
  if (layout_box && box->get_overflow() != litehtml::overflow_visible) {
    m.scroll_left = layout_box->scroll_left();
    m.scroll_top = layout_box->scroll_top();
    m.scroll_width = layout_box->scroll_width();
    m.scroll_height = layout_box->scroll_height();
  } else {
    // A box that does not clip keeps no scroll state, so its scroll size is worked out from how
    // far its children reach, plus padding, and is at least the client size. Children reaching 200
    // in a box with paddings of 5 give 210.
    litehtml::size extent;
    for (size_t i = 0; i < box->get_children_count(); ++i)
      box->get_child(static_cast<int>(i))->calc_document_size(extent, 0, 0);
    m.scroll_width = std::max<double>(
        m.client_width, box->padding_left() + extent.width + box->padding_right());
    m.scroll_height = std::max<double>(
        m.client_height,
        box->padding_top() + extent.height + box->padding_bottom());
  }
  return m;
}

// An axis without a value keeps its present offset. The root element is handed to
// ScrollViewportTo, since its scrolling belongs to the viewport and not to a LayoutBox.
void LocalFrameView::ScrollElementTo(Element& element,
                                     std::optional<double> left,
                                     std::optional<double> top) {
  if (&element == mirror_.document()->documentElement()) {
    ScrollViewportTo(left, top);
    return;
  }
  litehtml::element::ptr box = RenderedBox(element);
  LayoutBox* layout_box = LayoutBox::From(box.get());
  if (!layout_box) return;
  int x = left ? static_cast<int>(std::lround(*left)) : layout_box->scroll_left();
  int y = top ? static_cast<int>(std::lround(*top)) : layout_box->scroll_top();
  // Must come before SetScroll, as it is given the offsets the scroll starts from.
  WillScroll(&element, layout_box->scroll_left(), layout_box->scroll_top());
  // SetScroll returning false means no scroll is reported, so neither ScrollHappened nor
  // ScrollEnded is called.
  if (layout_box->SetScroll(x, y)) {
    ScrollHappened(&element);
    if (!smooth_starts_) ScrollEnded(&element);
  }
}

void LocalFrameView::ScrollIntoView(Element& element, ScrollAlignment block,
                                    ScrollAlignment inline_axis) {
  litehtml::element::ptr box = RenderedBox(element);
  if (!box) return;
  // Each scroll container around it, innermost first, then the viewport.
  for (auto p = box->parent(); p; p = p->parent()) {
    LayoutBox* container = LayoutBox::From(p.get());
    if (!container || p->get_overflow() == litehtml::overflow_visible)
      continue;
    // Both boxes are measured anew on each turn, because scrolling an inner container can move the
    // target within the outer ones.
    litehtml::position target = layout_.BorderBox(*box);
    litehtml::position outer = layout_.BorderBox(*p);
    // The visible part of a container starts inside its border, which matches client_width and
    // client_height, used as its extent.
    int view_x = outer.x + p->border_left();
    int view_y = outer.y + p->border_top();
    int dx = AlignDelta(target.x, target.width, view_x,
                        container->client_width(), inline_axis);
    int dy = AlignDelta(target.y, target.height, view_y,
                        container->client_height(), block);
    Element* scroller = LayoutMirror::ElementOf(p.get());
    WillScroll(scroller, container->scroll_left(), container->scroll_top());
    if (container->SetScroll(container->scroll_left() + dx,
                             container->scroll_top() + dy)) {
      ScrollHappened(scroller);
      if (!smooth_starts_) ScrollEnded(scroller);
    }
  }
  // Measured once more after the containers have scrolled. The viewport covers the document from
  // scroll_x and scroll_y on, so these serve as the start of the view.
  litehtml::position target = layout_.BorderBox(*box);
  int dx = AlignDelta(target.x, target.width, layout_.scroll_x(),
                      viewport_width(), inline_axis);
  int dy = AlignDelta(target.y, target.height, layout_.scroll_y(),
                      viewport_height(), block);
  WillScroll(nullptr, layout_.scroll_x(), layout_.scroll_y());
  if (layout_.SetScroll(layout_.scroll_x() + dx, layout_.scroll_y() + dy)) {
    ScrollHappened(nullptr);
    if (!smooth_starts_) ScrollEnded(nullptr);
  }
}

// Takes viewport coordinates and gives null outside the viewport. The right and bottom edges are
// exclusive: in a viewport 800 wide, 799.5 is tested as 799 and 800 is outside.
Element* LocalFrameView::ElementFromPoint(double x, double y) {
  if (x < 0 || y < 0 || x >= viewport_width() || y >= viewport_height())
    return nullptr;
  return HitTest(static_cast<int>(x), static_cast<int>(y));
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::vector<std::string>& LocalFrameView::ComputedProperties() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const ComputedProperty& p : kComputedProperties) out.push_back(p.name);
    return out;
  }();
  return names;
}

// Reads the element's own value without inheritance and, unlike ComputedValue, without bringing
// layout up to date. An empty string covers both a missing box and an unset property.
std::string LocalFrameView::SpecifiedValue(const Element& element,
                                           const char* property) {
  litehtml::element::ptr box = mirror_.BoxOf(element);
  const char* value =
      box ? box->get_style_property(property, false, nullptr) : nullptr;
  return value ? value : std::string();
}

// The order of the branches matters. Custom properties come first, then names missing from the
// table are turned away, then come values that can be had without a rendered box. After the
// `rendered` test come the used sizes, which need layout, and last the text as the page wrote it.
std::string LocalFrameView::ComputedValue(const Element& element,
                                          const std::string& property) {
  UpdateLayout();
  // Taken from the mirror and not from RenderedBox, because an element under display:none still
  // has computed styles.
  litehtml::element::ptr box = mirror_.BoxOf(element);
  if (!box) return std::string();
  if (property.rfind("--", 0) == 0) {
    const char* value = box->get_style_property(property.c_str(), true, "");
    // A custom property without a value (a cycle's) reads as empty.
    if (!value || !std::strcmp(value, kInvalidCustomValue)) return "";
    return value;
  }
  const ComputedProperty* p = FindComputedProperty(property);
  if (!p) return std::string();
  const std::string name = property;
  // The value set by a rule, or inherited if the table says so, or else the initial value. An
  // empty text counts as unset.
  auto raw = [&]() -> std::string {
    const char* value = box->get_style_property(name.c_str(), p->inherited,
                                                nullptr);
    return value && *value ? value : p->initial;
  };
  const bool rendered = RenderedBox(element) != nullptr;
  auto side = [&](const char* prefix) {
    return name.size() > std::strlen(prefix) &&
           name.compare(0, std::strlen(prefix), prefix) == 0;
  };

  if (name == "display") {
    std::string specified = raw();
    // kDisplayNames has no entry for these, so they are answered from the text of the rule.
    if (specified == "flex" || specified == "inline-flex" ||
        specified == "grid" || specified == "inline-grid")
      return specified;
    // The limit of 15 is the last index of kDisplayNames; a larger enum value reads as "inline".
    return kDisplayNames[std::min<int>(box->get_display(), 15)];
  }
  if (name == "position") {
    // Laid out as relative until sticking is, but known for what it is.
    if (raw() == "sticky") return "sticky";
    return kPositionNames[std::min<int>(box->get_element_position(), 3)];
  }
  const double em = box->get_font_size();
  // Without a root box, rem falls back to the element's own font size.
  const double rem = layout_.root() ? layout_.root()->get_font_size() : em;
  if (name == "box-shadow" || name == "text-shadow") {
    return ComputedShadow(raw(), name == "box-shadow",
                          box->get_color("color", true), em, rem,
                          layout_.container());
  }
  // The length is tested first so that size() - 7 cannot wrap around.
  if (name.size() > 7 && name.compare(name.size() - 7, 7, "-radius") == 0) {
    // The engine keeps a corner's radius as its two axes.
    const char* x = box->get_style_property((name + "-x").c_str(), false, nullptr);
    const char* y = box->get_style_property((name + "-y").c_str(), false, nullptr);
    std::string value = raw();
    if (x && *x) {
      value = LengthsInPx(x, em, rem);
      // A missing vertical axis equals the horizontal one, and equal axes are written once: 10px
      // and 5px give "10px 5px", 10px and 10px give "10px".
      std::string vy = y && *y ? LengthsInPx(y, em, rem) : value;
      if (vy != value) value += " " + vy;
      return value;
    }
    return LengthsInPx(value, em, rem);
  }
  if (name == "outline-offset" || name == "text-indent" ||
      name == "word-spacing" || name == "border-spacing" ||
      name == "perspective") {
    return LengthsInPx(raw(), em, rem);
  }
  if (name == "transform") return ComputedTransform(*box);
  if (name == "color") return Rgb(box->get_color("color", true));
  if (name == "background-color") {
    // Not inherited; unset means fully transparent, written "rgba(0, 0, 0, 0)" as in the table.
    return Rgb(box->get_color("background-color", false,
                              litehtml::web_color(0, 0, 0, 0)));
  }
  if (side("border-") && name.size() > 6 &&
      name.compare(name.size() - 6, 6, "-color") == 0) {
    // A border colour that is not set is the text colour, which is why the element's colour is
    // passed as the default.
    litehtml::web_color current = box->get_color("color", true);
    return Rgb(box->get_color(name.c_str(), false, current));
  }
  if (name == "font-size") return Px(box->get_font_size());
  if (name == "font-weight") {
    // The two keywords become their numbers; any other weight is returned as written.
    std::string weight = raw();
    if (weight == "normal") return "400";
    if (weight == "bold") return "700";
    return weight;
  }
  // Everything below reads sizes that layout worked out, and an element that is not rendered has
  // none, so it gets the specified or initial text.
  if (!rendered) return raw();
  // Not the margins collapsing left to the box.
  LayoutBox* layout_box = LayoutBox::From(box.get());
  if (name == "margin-top")
    return Px(layout_box ? layout_box->own_margin_top() : box->margin_top());
  if (name == "margin-right") return Px(box->margin_right());
  if (name == "margin-bottom") {
    return Px(layout_box ? layout_box->own_margin_bottom()
                         : box->margin_bottom());
  }
  if (name == "margin-left") return Px(box->margin_left());
  if (name == "padding-top") return Px(box->padding_top());
  if (name == "padding-right") return Px(box->padding_right());
  if (name == "padding-bottom") return Px(box->padding_bottom());
  if (name == "padding-left") return Px(box->padding_left());
  if (name == "border-top-width") return Px(box->border_top());
  if (name == "border-right-width") return Px(box->border_right());
  if (name == "border-bottom-width") return Px(box->border_bottom());
  if (name == "border-left-width") return Px(box->border_left());
  if (name == "width" || name == "height") {
    // Width and height do not apply to inline boxes, so they have no used size to give.
    if (IsInlineBox(*box)) return "auto";
    const bool is_width = name == "width";
    const litehtml::position& content = box->get_position();
    double size = is_width ? content.width : content.height;
    // The used size, of the box its box-sizing names.
    if (std::string(box->get_style_property("box-sizing", false, "")) ==
        "border-box") {
      // The box position holds the content size alone. With 100 of content, paddings of 5 and
      // borders of 1, border-box gives 112px and content-box 100px.
      size += is_width ? box->padding_left() + box->padding_right() +
                             box->border_left() + box->border_right()
                       : box->padding_top() + box->padding_bottom() +
                             box->border_top() + box->border_bottom();
    }
    return Px(size);
  }
  if (std::string value = raw(); NeedsLengthResolution(value)) {
    // Math functions and ch/ex resolved as layout used them.
    if (name == "line-height") return Px(box->line_height());
    LengthBases bases = LengthBasesOf(*box);
    const bool horizontal = name == "min-width" || name == "max-width" ||
                            name == "left" || name == "right";
    // Percentages in these properties refer to the width of the containing box, taken here as the
    // parent's content width. Other properties keep the base LengthBasesOf chose.
    if (horizontal && box->parent())
      bases.percent = box->parent()->get_position().width;
    // A value that cannot be resolved to a length is returned as written.
    if (std::optional<double> px = ResolveLength(value, bases)) return Px(*px);
    return value;
  }
  return raw();
}

ViewportMetrics LocalFrameView::Viewport() {
  UpdateLayout();
  ViewportMetrics v;
  v.width = viewport_width();
  v.height = viewport_height();
  v.scroll_x = layout_.scroll_x();
  v.scroll_y = layout_.scroll_y();
  v.device_pixel_ratio = device_scale_factor();
  // An outer size that is zero or less counts as not known, and the inner size is given in its
  // place.
  v.outer_width = outer_width_ > 0 ? outer_width_ : v.width;
  v.outer_height = outer_height_ > 0 ? outer_height_ : v.height;
  return v;
}

// An axis without a value stays where it is. Layout is brought up to date before the offsets are
// read and set, so the scroll works on the current page size. Fractions are rounded to the nearest
// whole pixel: 10.5 becomes 11.
void LocalFrameView::ScrollViewportTo(std::optional<double> x,
                                      std::optional<double> y) {
  UpdateLayout();
  int nx = x ? static_cast<int>(std::lround(*x)) : layout_.scroll_x();
  int ny = y ? static_cast<int>(std::lround(*y)) : layout_.scroll_y();
  WillScroll(nullptr, layout_.scroll_x(), layout_.scroll_y());
  if (layout_.SetScroll(nx, ny)) {
    ScrollHappened(nullptr);
    if (!smooth_starts_) ScrollEnded(nullptr);
  }
}

// Judged by the media values layout_ holds at the time of the call; layout is not run first.
bool LocalFrameView::MatchMedia(const std::string& query) {
  return EvaluateMediaQueryList(query, layout_.media_values());
}

}  // namespace blink
