/*
 * Lays out the in-flow children of a flex container and writes their positions and sizes into the
 * elements. LayOutFlexItems works in passes: it collects and sorts the items, finds their base
 * sizes, breaks them into lines, grows or shrinks them, lays them out to learn their cross sizes,
 * sizes the lines and places everything. Later passes read what earlier ones left in the Item and
 * Line records, so their order matters. Items with a LayoutBox are sized through that box, others
 * through litehtml's render. Item declarations are kept per thread and reused while the style
 * epoch and the box's serial stand.
 */
#include "blink/renderer/core/layout/flex_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "blink/renderer/core/layout/css_values.h"
#include "blink/renderer/core/layout/layout_tag.h"
#include "blink/renderer/core/layout/style_read_cache.h"
#include "blink/renderer/core/layout/style_values.h"

namespace blink {

namespace {

// Stands for no maximum main size. It is an eighth of the range of a 32-bit int, which leaves room
// to add margins and gaps to it without overflow.
constexpr int kUnbounded = 1 << 28;

std::string Prop(const litehtml::element& el, const char* name,
                 const char* def = "") {
  return StyleProperty(el, name, def);
}

// Words at white space outside brackets: calc(1px + 2%) is one.
std::vector<std::string> Words(const std::string& s) {
  std::vector<std::string> out;
  for (std::string_view w : SplitCssTopLevel(s, ' ')) out.emplace_back(w);
  return out;
}

// The whole string has to be a finite number, so "0px" fails. The flex shorthand relies on this to
// tell its factors from its basis. On failure *out is left as it was.
bool IsNumber(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

enum class Align { kStart, kEnd, kCenter, kStretch, kBaseline };
enum class Justify {
  kStart,
  kEnd,
  kCenter,
  kSpaceBetween,
  kSpaceAround,
  kSpaceEvenly,
  kStretch
};

// Empty and unknown words give def, so an align-self that isn't recognized falls back to the
// container's align-items.
Align ParseAlign(const std::string& v, Align def) {
  if (v == "flex-start" || v == "start" || v == "self-start" || v == "left")
    return Align::kStart;
  if (v == "flex-end" || v == "end" || v == "self-end" || v == "right")
    return Align::kEnd;
  if (v == "center") return Align::kCenter;
  if (v == "stretch" || v == "normal") return Align::kStretch;
  if (v == "baseline" || v == "first baseline" || v == "last baseline")
    return Align::kBaseline;
  return def;
}

// Serves justify-content and align-content alike. They differ in def, which is kStart for the
// first and kStretch for the second.
Justify ParseJustify(const std::string& v, Justify def) {
  if (v == "flex-start" || v == "start" || v == "left" || v == "normal")
    return Justify::kStart;
  if (v == "flex-end" || v == "end" || v == "right") return Justify::kEnd;
  if (v == "center") return Justify::kCenter;
  if (v == "space-between") return Justify::kSpaceBetween;
  if (v == "space-around") return Justify::kSpaceAround;
  if (v == "space-evenly") return Justify::kSpaceEvenly;
  if (v == "stretch") return Justify::kStretch;
  return def;
}

// The working state of one flex item, filled in pass by pass. Sizes are border-box sizes with the
// margins kept apart; OuterMain and OuterCross add them where a line's room is counted. An auto
// margin is held as 0 with its flag set.
struct Item {
  litehtml::element::ptr el;
  LayoutBox* box = nullptr;
  int order = 0;
  size_t index = 0;
  double grow = 0;
  double shrink = 1;
  Align align = Align::kStretch;
  // Margins along the main and cross axes, and whether they are auto.
  int m_main_start = 0, m_main_end = 0, m_cross_start = 0, m_cross_end = 0;
  bool auto_main_start = false, auto_main_end = false;
  bool auto_cross_start = false, auto_cross_end = false;
  // Padding plus borders along each axis.
  int pb_main = 0, pb_cross = 0;
  bool border_box_sizing = false;
  // Border-box sizes.
  int basis = 0;
  int hypothetical = 0;
  int min_main = 0;
  int max_main = kUnbounded;
  // Set when no minimum was declared and the overflow is visible. The minimum itself is worked out
  // later, and just for items that may shrink, because it can cost another layout.
  bool min_main_auto = false;
  int target = 0;
  // The flexed size before the minimum and maximum apply. Comparing it with target tells which of
  // the two limits moved the item.
  int unclamped = 0;
  int cross = 0;
  // True when the cross size given in CSS did not resolve to a length; stretching requires it.
  bool cross_auto = true;
  int max_content = 0;  // outer, main axis
  bool frozen = false;
  // The first baseline from the border-box top, for baseline alignment
  // (-1: not aligned by baselines).
  int baseline = -1;

  // Auto margins on the cross axis take up the free space themselves, so an item that has one
  // takes no part in baseline alignment.
  bool BaselineAligned() const {
    return baseline >= 0 && !auto_cross_start && !auto_cross_end;
  }

  // The size is a parameter because the same margins are added to the hypothetical size, the basis
  // and the target in different passes.
  int OuterMain(int size) const { return size + m_main_start + m_main_end; }
  int OuterCross() const { return cross + m_cross_start + m_cross_end; }
};

// A half-open range [begin, end) of indices into the sorted items. The items must not be reordered
// once lines exist.
struct Line {
  size_t begin = 0;
  size_t end = 0;
  int cross = 0;
  int cross_offset = 0;
  int baseline = 0;  // of its baseline-aligned items, from the line's start
};

// The baseline of the first line of text in `el`, from its border-box top;
// -1 when it has none (a box then aligns by its bottom edge).
int FirstBaseline(litehtml::element& el, int depth = 0) {
  // Bounds the recursion; content nested deeper counts as having no baseline.
  if (depth > 64) return -1;
  const int content_top = el.border_top() + el.padding_top();
  for (size_t i = 0; i < el.get_children_count(); ++i) {
    litehtml::element::ptr child = el.get_child(static_cast<int>(i));
    if (!child || child->is_white_space() || child->is_comment() ||
        child->get_display() == litehtml::display_none ||
        child->get_float() != litehtml::float_none) {
      continue;
    }
    litehtml::element_position p = child->get_element_position();
    if (p == litehtml::element_position_absolute ||
        p == litehtml::element_position_fixed) {
      continue;
    }
    const litehtml::position& pos = child->get_position();
    const char* tag = child->get_tagName();
    // A child with neither a LayoutBox nor a tag name is taken as text, whose baseline is its top
    // plus the font's ascent.
    if (!LayoutBox::From(child.get()) && (!tag || !*tag)) {
      litehtml::font_metrics fm;
      child->get_font(&fm);
      return content_top + pos.y + fm.ascent;
    }
    // The child's baseline counts from its border-box top, but pos is its content box, so the
    // child's padding and border come off. With content_top 5, pos.y 10, padding 4, border 1 and b
    // 17 the result is 5 + 10 - 4 - 1 + 17 = 27.
    int b = FirstBaseline(*child, depth + 1);
    if (b >= 0) {
      return content_top + pos.y - child->padding_top() - child->border_top() +
             b;
    }
  }
  return -1;
}

// Sizes given in CSS apply to the content box unless box-sizing says
// border-box; flex works on border boxes.
int ToBorderBox(const Item& it, int css_size, int pb) {
  // With 20 of padding and borders, a CSS size of 100 becomes 120, or stays 100 under border-box.
  // A border-box size of 10 is raised to 20, since the box can't be smaller than its edges.
  return it.border_box_sizing ? std::max(css_size, pb) : css_size + pb;
}

int RenderItem(Item& it, int width, int available) {
  return RenderLayoutItem(*it.el, width, available);
}

int MeasureItem(Item& it, int width, int available) {
  return MeasureLayoutItem(*it.el, width, available);
}

// The element's width() includes its margins, so they come off here, as they do for the height
// below.
int BorderBoxWidth(const litehtml::element& el) {
  return el.width() - el.margin_left() - el.margin_right();
}

int BorderBoxHeight(const litehtml::element& el) {
  return el.height() - el.margin_top() - el.margin_bottom();
}

void SetBorderBoxHeight(Item& it, int height) {
  SetItemBorderBoxHeight(*it.el, height);
}

bool AutoValue(const std::string& v) { return v == "auto"; }

// Where the first of `n` things starts and what goes between them, for
// `free_space` left over along an axis.
void Distribute(Justify how, int free_space, int n, int* start, int* between) {
  *start = 0;
  *between = 0;
  // When items overflow, free_space is negative. kEnd and kCenter keep the sign and move the start
  // before the edge, while the space-* values treat it as nothing to share.
  int positive = std::max(0, free_space);
  // With 100 free and 3 items, space-between puts 50 between them, space-around 33 with a start of
  // 16, and space-evenly 25 with a start of 25. kStart and kStretch leave both results 0.
  switch (how) {
    case Justify::kEnd: *start = free_space; break;
    case Justify::kCenter: *start = free_space / 2; break;
    case Justify::kSpaceBetween: *between = n > 1 ? positive / (n - 1) : 0; break;
    case Justify::kSpaceAround:
      *between = n ? positive / n : 0;
      *start = *between / 2;
      break;
    case Justify::kSpaceEvenly:
      *between = positive / (n + 1);
      *start = *between;
      break;
    default: break;
  }
}

// Whether the item's width comes from its content (the first layout of
// a block with an auto width fills the line instead).
bool main_value_is_auto(const litehtml::element& el) {
  return el.get_css_width().is_predefined();
}

// The declarations of an item its container's layout reads.
struct ItemDeclarations {
  std::string order, flex, grow, shrink, basis, align_self, box_sizing;
  std::string margin_left, margin_right, margin_top, margin_bottom;
  std::string width, height, min_width, min_height, max_width, max_height;
};

// Assigns every field of the struct, so an entry that is filled again keeps nothing from its
// previous reading. A field added to ItemDeclarations needs a line here too.
void ReadItemDeclarations(const litehtml::element& el, ItemDeclarations* d) {
  d->order = Prop(el, "order");
  d->flex = Prop(el, "flex");
  d->grow = Prop(el, "flex-grow");
  d->shrink = Prop(el, "flex-shrink");
  d->basis = Prop(el, "flex-basis");
  d->align_self = Prop(el, "align-self");
  d->box_sizing = Prop(el, "box-sizing");
  d->margin_left = Prop(el, "margin-left");
  d->margin_right = Prop(el, "margin-right");
  d->margin_top = Prop(el, "margin-top");
  d->margin_bottom = Prop(el, "margin-bottom");
  d->width = Prop(el, "width");
  d->height = Prop(el, "height");
  d->min_width = Prop(el, "min-width");
  d->min_height = Prop(el, "min-height");
  d->max_width = Prop(el, "max-width");
  d->max_height = Prop(el, "max-height");
}

// An item's declarations, read once while styles stay as they are (a
// container lays its items out several times in one layout: to measure
// them, to stretch them, for each width its own container tries). What
// is handed out stays in place while layouts of items run inside.
class KnownItemDeclarations {
 public:
  // Counts how many of these objects are alive on this thread, which is how deeply flex layouts
  // are nested.
  KnownItemDeclarations() { ++depth_; }
  ~KnownItemDeclarations() { --depth_; }

  // The reference returned points into the map or at the caller's scratch, so scratch has to live
  // as long as the reference is used. Adding entries to an unordered_map does not move existing
  // ones, which keeps the reference good while nested layouts add theirs; clearing would end it,
  // hence the depth check.
  const ItemDeclarations& Of(const litehtml::element& el,
                             ItemDeclarations* scratch) {
    // An element without a LayoutBox has no serial to tell when its entry is out of date, so it is
    // read afresh.
    const LayoutBox* box = LayoutBox::From(&el);
    if (!StyleReadCache::active() || !box) {
      ReadItemDeclarations(el, scratch);
      return *scratch;
    }
    Map& known = Known();
    // Entries of elements gone are only dropped between layouts.
    if (depth_ == 1 && known.size() > kMaxKnown) known.clear();
    auto [it, added] = known.try_emplace(&el);
    Entry& entry = it->second;
    // An entry holds only while both the style epoch and the box's own serial match. A new entry
    // is filled whatever those numbers are, as its zeros could happen to equal them.
    if (added || entry.epoch != StyleReadCache::epoch() ||
        entry.serial != box->read_serial()) {
      ReadItemDeclarations(el, &entry.declarations);
      entry.epoch = StyleReadCache::epoch();
      entry.serial = box->read_serial();
    }
    return entry.declarations;
  }

 private:
  struct Entry {
    uint64_t epoch = 0;
    uint64_t serial = 0;
    ItemDeclarations declarations;
  };
  using Map = std::unordered_map<const litehtml::element*, Entry>;
  static constexpr size_t kMaxKnown = 50000;
  static Map& Known() {
    // One map for each thread, so no lock is needed. It outlives the layout that filled it, which
    // lets the next one reuse the entries.
    thread_local Map known;
    return known;
  }
  static inline thread_local int depth_ = 0;
};

}  // namespace

std::string StyleProperty(const litehtml::element& el, const char* name,
                          const char* def) {
  // The default stands in for a property that isn't set at all. One that is set but blank gives an
  // empty string, not the default.
  const char* v = el.get_style_property(name, false, nullptr);
  // Trimmed in place: one string made per read, not two.
  std::string_view s(v ? v : def ? def : "");
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return std::string();
  return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

std::string StyleTrim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool IsInFlowItem(const litehtml::element::ptr& el) {
  if (!el || el->is_white_space() || el->is_comment() ||
      el->get_display() == litehtml::display_none) {
    return false;
  }
  // A ::before or ::after rule without content (the common reset of
  // box-sizing on `*, ::before, ::after`) generates no box.
  const char* tag = el->get_tagName();
  if (tag && (!std::strcmp(tag, "::before") || !std::strcmp(tag, "::after"))) {
    const char* content = el->get_style_property("content", false, nullptr);
    if (!content || !*content || !std::strcmp(content, "none") ||
        !std::strcmp(content, "normal")) {
      return false;
    }
  }
  litehtml::element_position p = el->get_element_position();
  return p != litehtml::element_position_absolute &&
         p != litehtml::element_position_fixed;
}

// Without a LayoutBox there is no separate measuring mode, so the element is simply rendered and
// its geometry changes.
int MeasureLayoutItem(litehtml::element& el, int width, int available) {
  if (LayoutBox* box = LayoutBox::From(&el))
    return box->LayOutAsItem(width, available, true);
  return RenderLayoutItem(el, width, available);
}

int RenderLayoutItem(litehtml::element& el, int width, int available) {
  if (LayoutBox* box = LayoutBox::From(&el))
    return box->LayOutAsItem(width, available, false);
  // A negative width forces nothing and lets the element's own CSS width decide.
  if (width >= 0) {
    // The forced width is put in as a CSS content width for the length of one render: 120 with 20
    // of padding and borders becomes 100px. The saved value must go back afterwards, because later
    // steps read the CSS width to see whether it is auto.
    litehtml::css_length saved = el.get_css_width();
    litehtml::css_length forced;
    int pb = el.padding_left() + el.padding_right() + el.border_left() +
             el.border_right();
    forced.set_value(static_cast<float>(std::max(0, width - pb)),
                     litehtml::css_units_px);
    el.set_css_width(forced);
    // The room offered is at least the forced width, so an item wider than the container still has
    // space for itself.
    int wanted = el.render(0, 0, std::max(available, width));
    el.set_css_width(saved);
    return wanted;
  }
  return el.render(0, 0, available);
}

void SetItemBorderBoxHeight(litehtml::element& el, int height) {
  if (LayoutBox* box = LayoutBox::From(&el)) {
    box->SetForcedHeight(height);
    return;
  }
  // pos holds the content box, so a border-box height of 50 with 10 of padding and borders is
  // stored as 40. The children are not laid out again.
  litehtml::position& pos = el.get_position();
  int pb = el.padding_top() + el.padding_bottom() + el.border_top() +
           el.border_bottom();
  pos.height = std::max(0, height - pb);
}

// Returns false, leaving *out untouched, for an empty value, a keyword or a percentage without a
// base. Callers depend on that: they preset *out or fall back to the content's size. A negative
// percent_base means that the size percentages refer to is not known.
bool ResolveCssLength(const litehtml::element& el, const char* value,
                      int percent_base, int* out) {
  if (!value || !*value) return false;
  if (NeedsLengthResolution(value)) {
    LengthBases bases = LengthBasesOf(el);
    bases.percent = percent_base;
    std::optional<double> px = ResolveLength(value, bases);
    if (!px) return false;
    *out = static_cast<int>(std::lround(*px));
    return true;
  }
  litehtml::css_length length;
  // The words in this list parse as predefined values, which the next check reports as no length.
  length.fromString(value, "auto;none;content;max-content;min-content;"
                           "fit-content");
  if (length.is_predefined()) return false;
  // A percentage of an unknown size fails instead of becoming 0. With a base of 0 it does resolve,
  // to 0.
  if (length.units() == litehtml::css_units_percentage && percent_base < 0)
    return false;
  auto doc = el.get_document();
  if (!doc) return false;
  *out = doc->cvt_units(length, el.get_font_size(), std::max(0, percent_base));
  return true;
}

// Returns the container's content size and its max-content width; the items' positions go straight
// into the elements, counted from the container's content corner. A negative content_height in box
// means the height is not definite, and shrink_to_fit says the same of the width, with
// content_width then the most it may take.
FlexLayoutResult LayOutFlexItems(litehtml::element& container,
                                 const FlexContainerBox& box) {
  FlexLayoutResult result;
  // Must exist before any item is laid out: a flex container nested in an item then sees a depth
  // above 1 and does not clear the map that this layout holds references into.
  KnownItemDeclarations known;
  std::string direction = Prop(container, "flex-direction", "row");
  std::string wrap = Prop(container, "flex-wrap", "nowrap");
  std::string flow = Prop(container, "flex-flow");
  // A word that is not a direction is taken as the wrap value, so "column wrap" sets both, in
  // either order.
  for (const std::string& w : Words(flow)) {
    if (w == "row" || w == "row-reverse" || w == "column" ||
        w == "column-reverse") {
      // flex-flow only fills in what the longhands leave unset.
      if (!container.get_style_property("flex-direction", false, nullptr)) {
        direction = w;
      }
    } else if (!container.get_style_property("flex-wrap", false, nullptr)) {
      wrap = w;
    }
  }
  // Tests for a prefix, so "row-reverse" is a row as well. Everything else that isn't empty is
  // laid out as a column.
  const bool row = direction.rfind("row", 0) == 0 || direction.empty();
  const bool main_reverse =
      direction == "row-reverse" || direction == "column-reverse";
  const bool multi_line = wrap == "wrap" || wrap == "wrap-reverse";
  const bool cross_reverse = wrap == "wrap-reverse";
  const Justify justify =
      ParseJustify(Prop(container, "justify-content"), Justify::kStart);
  const Align align_items =
      ParseAlign(Prop(container, "align-items"), Align::kStretch);
  const std::string align_content_value = Prop(container, "align-content");
  const Justify align_content =
      ParseJustify(align_content_value, Justify::kStretch);

  // gap: <row-gap> <column-gap>?
  int row_gap = 0, column_gap = 0;
  {
    std::vector<std::string> gap = Words(Prop(container, "gap"));
    if (!gap.empty()) {
      // A single value serves both gaps, while "10px 20px" gives 10 between rows and 20 between
      // columns. The longhands are resolved afterwards and replace these; one that does not
      // resolve leaves the value from here.
      ResolveCssLength(container, gap[0].c_str(), box.content_height, &row_gap);
      ResolveCssLength(container, (gap.size() > 1 ? gap[1] : gap[0]).c_str(),
                       box.content_width, &column_gap);
    }
    std::string rg = Prop(container, "row-gap");
    std::string cg = Prop(container, "column-gap");
    if (!rg.empty()) ResolveCssLength(container, rg.c_str(), box.content_height, &row_gap);
    if (!cg.empty()) ResolveCssLength(container, cg.c_str(), box.content_width, &column_gap);
    row_gap = std::max(0, row_gap);
    column_gap = std::max(0, column_gap);
  }
  // Items in a row are separated by the column gap and its lines by the row gap; a column swaps
  // the two.
  const int main_gap = row ? column_gap : row_gap;
  const int cross_gap = row ? row_gap : column_gap;

  // Main size of the container: definite for rows unless it shrinks to
  // its content, for columns only with a definite height.
  int main_size = row ? box.content_width : box.content_height;
  const bool main_definite = row ? !box.shrink_to_fit : box.content_height >= 0;
  const int cross_definite_size = row ? box.content_height : box.content_width;
  const bool cross_definite =
      row ? box.content_height >= 0 : !box.shrink_to_fit;
  const int available_width = box.content_width;

  // Collect the items in order-modified document order.
  std::vector<Item> items;
  for (size_t i = 0; i < container.get_children_count(); ++i) {
    litehtml::element::ptr el = container.get_child(static_cast<int>(i));
    if (!IsInFlowItem(el)) continue;
    Item it;
    it.el = el;
    it.box = LayoutBox::From(el.get());
    it.index = i;
    double order = 0;
    ItemDeclarations scratch;
    if (IsNumber(known.Of(*el, &scratch).order, &order))
      it.order = static_cast<int>(order);
    items.push_back(std::move(it));
  }
  // The sort has to be stable, since items of equal order keep their document order: a, b, c with
  // orders 0, -1, 0 become b, a, c.
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    return a.order < b.order;
  });

  // With -1, percentages on the main axis do not resolve. A flex-basis of 50% in a column of
  // unknown height therefore falls back to the item's height, or else to its content.
  const int main_percent_base = main_definite ? main_size : -1;

  for (Item& it : items) {
    litehtml::element& el = *it.el;
    ItemDeclarations scratch;
    const ItemDeclarations& d = known.Of(el, &scratch);
    // flex: none | auto | initial | <grow> [<shrink>] [<basis>] | <basis>
    std::string basis_value = "auto";
    std::vector<std::string> flex = Words(d.flex);
    if (flex.size() == 1 && flex[0] == "none") {
      it.grow = 0;
      it.shrink = 0;
    } else if (flex.size() == 1 && flex[0] == "auto") {
      it.grow = 1;
      it.shrink = 1;
    } else if (flex.size() == 1 && flex[0] == "initial") {
      it.grow = 0;
      it.shrink = 1;
    } else if (!flex.empty()) {
      // Leading numbers are grow and then shrink, and what follows is the basis. "2 0 30px" gives
      // 2, 0 and 30px. "1" gives grow 1, leaves shrink at 1 and sets the basis to 0px, so the item
      // shares in the whole line and not just in what its content leaves.
      double n = 0;
      size_t k = 0;
      bool had_number = false;
      if (IsNumber(flex[k], &n)) {
        it.grow = n;
        ++k;
        had_number = true;
        if (k < flex.size() && IsNumber(flex[k], &n)) {
          it.shrink = n;
          ++k;
        }
      }
      if (k < flex.size()) {
        basis_value = flex[k];
      } else if (had_number) {
        basis_value = "0px";
      }
    }
    double n = 0;
    // The longhands come after the shorthand and replace what it set. Negative factors are raised
    // to 0.
    if (IsNumber(d.grow, &n)) it.grow = std::max(0.0, n);
    if (IsNumber(d.shrink, &n)) it.shrink = std::max(0.0, n);
    if (!d.basis.empty()) basis_value = d.basis;
    it.align = d.align_self.empty() || d.align_self == "auto"
                   ? align_items
                   : ParseAlign(d.align_self, align_items);
    it.border_box_sizing = d.box_sizing == "border-box";

    // First layout: at the container's width, which also resolves the
    // item's margins, paddings and borders.
    int wanted = MeasureItem(it, -1, available_width);
    const std::string& ml = d.margin_left;
    const std::string& mr = d.margin_right;
    const std::string& mt = d.margin_top;
    const std::string& mb = d.margin_bottom;
    // Margins and paddings+borders of each axis, then mapped to main
    // and cross.
    struct Edges {
      int start, end;
      bool auto_start, auto_end;
      int pb;
    };
    // Read after the first layout, which is what resolves the paddings and borders to pixels.
    int pb_w = el.padding_left() + el.padding_right() + el.border_left() +
               el.border_right();
    int pb_h = el.padding_top() + el.padding_bottom() + el.border_top() +
               el.border_bottom();
    // An auto margin counts as 0 here whatever the layout gave it, so that it takes no room until
    // free space is shared out at placement.
    const Edges horizontal{AutoValue(ml) ? 0 : el.margin_left(),
                           AutoValue(mr) ? 0 : el.margin_right(),
                           AutoValue(ml), AutoValue(mr), pb_w};
    const Edges vertical{AutoValue(mt) ? 0 : el.margin_top(),
                         AutoValue(mb) ? 0 : el.margin_bottom(),
                         AutoValue(mt), AutoValue(mb), pb_h};
    const Edges& main_edges = row ? horizontal : vertical;
    const Edges& cross_edges = row ? vertical : horizontal;
    it.m_main_start = main_edges.start;
    it.m_main_end = main_edges.end;
    it.auto_main_start = main_edges.auto_start;
    it.auto_main_end = main_edges.auto_end;
    it.pb_main = main_edges.pb;
    it.m_cross_start = cross_edges.start;
    it.m_cross_end = cross_edges.end;
    it.auto_cross_start = cross_edges.auto_start;
    it.auto_cross_end = cross_edges.auto_end;
    it.pb_cross = cross_edges.pb;

    // The content's own main size (border box).
    int content_main;
    if (row) {
      // What the first layout wanted, without the margins it used.
      content_main = std::max(pb_w, wanted - el.margin_left() - el.margin_right());
      // With a width set in CSS, the box as laid out is the measure, not the width its content
      // asked for.
      if (!main_value_is_auto(el)) content_main = std::max(pb_w, BorderBoxWidth(el));
    } else {
      content_main = BorderBoxHeight(el);
    }

    int css_main = 0;
    const std::string& main_value = row ? d.width : d.height;
    bool main_set = ResolveCssLength(el, main_value.c_str(), main_percent_base,
                                     &css_main);
    // The basis comes from the first of these that applies: the content keyword, a flex-basis
    // length, the CSS width or height, then the content's size. An item with width 200px and 20 of
    // padding starts from 220 under a basis of auto, but from 20 under a basis of 0.
    int basis = 0;
    if (basis_value == "content" && row) {
      // The content's own width, whatever the width says.
      int wanted_content =
          MeasureItem(it, it.box ? LayoutBox::kContentWidth : -1, available_width);
      it.basis = std::max(pb_w, wanted_content - el.margin_left() -
                                    el.margin_right());
      // Lays the item out once more as the first layout did, so the content-width pass is not what
      // it is left with.
      MeasureItem(it, -1, available_width);
    } else if (basis_value == "content") {
      it.basis = content_main;
    } else if (basis_value != "auto" &&
        ResolveCssLength(el, basis_value.c_str(), main_percent_base, &basis)) {
      it.basis = ToBorderBox(it, std::max(0, basis), it.pb_main);
    } else if (main_set) {
      it.basis = ToBorderBox(it, std::max(0, css_main), it.pb_main);
    } else {
      it.basis = content_main;
    }
    int v = 0;
    if (ResolveCssLength(el, (row ? d.min_width : d.min_height).c_str(),
                         main_percent_base, &v)) {
      it.min_main = ToBorderBox(it, std::max(0, v), it.pb_main);
    } else {
      // Even without a minimum, a border box can't be smaller than its padding and borders.
      it.min_main = it.pb_main;
      // The automatic minimum keeps content from being squeezed below
      // its smallest width; scroll containers have none.
      litehtml::overflow ov = el.get_overflow();
      it.min_main_auto = ov == litehtml::overflow_visible;
    }
    if (ResolveCssLength(el, (row ? d.max_width : d.max_height).c_str(),
                         main_percent_base, &v)) {
      // The minimum wins over a smaller maximum: 100 against 50 gives 100. The std::clamp that
      // follows needs this too, as its low bound may not exceed its high one.
      it.max_main = std::max(it.min_main, ToBorderBox(it, std::max(0, v), it.pb_main));
    }
    it.hypothetical = std::clamp(it.basis, it.min_main, it.max_main);
    it.max_content = it.OuterMain(row ? content_main : it.hypothetical);

    int css_cross = 0;
    // Just the success matters here. A percentage height in a container of unknown height fails,
    // so the item counts as auto and can be stretched.
    it.cross_auto = !ResolveCssLength(el, (row ? d.height : d.width).c_str(),
                                      row ? box.content_height : box.content_width,
                                      &css_cross);
  }

  // Break into lines.
  std::vector<Line> lines;
  {
    Line line;
    int used = 0;
    for (size_t i = 0; i < items.size(); ++i) {
      int outer = items[i].OuterMain(items[i].hypothetical);
      bool first = i == line.begin;
      // The first item of a line is taken however wide it is, so no line is empty. With a size of
      // 300, a gap of 10 and three items of 140, the second brings the line to 290, and the third
      // would need 440 and starts a new one. Without a definite main size everything stays on one
      // line.
      if (multi_line && main_definite && !first &&
          used + main_gap + outer > main_size) {
        line.end = i;
        lines.push_back(line);
        line = Line();
        line.begin = i;
        used = 0;
        first = true;
      }
      used += (first ? 0 : main_gap) + outer;
    }
    line.end = items.size();
    if (!items.empty()) lines.push_back(line);
  }

  if (!main_definite) {
    // The container takes the size of its longest line.
    int longest = 0;
    for (const Line& line : lines) {
      int used = 0;
      for (size_t i = line.begin; i < line.end; ++i) {
        used += items[i].OuterMain(items[i].hypothetical) +
                (i > line.begin ? main_gap : 0);
      }
      longest = std::max(longest, used);
    }
    // A row is held to the width it was offered: a longest line of 500 in 300 gives 300, and its
    // items then shrink as in a container of fixed width. For a column, a negative max_height
    // means that there is no maximum.
    if (row) {
      main_size = std::min(longest, box.content_width);
    } else {
      main_size = std::max(longest, box.min_height);
      if (box.max_height >= 0) main_size = std::min(main_size, box.max_height);
    }
  }

  // Resolve the flexible lengths of each line.
  for (const Line& line : lines) {
    // Lines hold at least one item, so this unsigned subtraction does not wrap.
    int gaps = main_gap * static_cast<int>(line.end - line.begin - 1);
    int sum_hyp = gaps;
    for (size_t i = line.begin; i < line.end; ++i)
      sum_hyp += items[i].OuterMain(items[i].hypothetical);
    // Chosen once for the line from the hypothetical sizes, and kept through all rounds: it
    // decides whether the grow or the shrink factors apply.
    const bool growing = sum_hyp < main_size;
    for (size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      it.target = it.hypothetical;
      // An item without a factor in this direction keeps its hypothetical size and just uses up
      // room.
      it.frozen = growing ? it.grow <= 0 : it.shrink <= 0;
      if (!growing && it.min_main_auto && !it.frozen) {
        // Smallest content size: laid out as narrow as it goes.
        if (row) {
          int narrowest = MeasureItem(it, it.box ? LayoutBox::kContentWidth : -1, 0) -
                          it.el->margin_left() - it.el->margin_right();
          // With a basis of 300, a narrowest layout of 120 and 20 of padding, the item may shrink
          // to 120.
          it.min_main = std::min(it.basis, std::max(it.pb_main, narrowest));
        } else {
          it.min_main = std::min(it.basis, it.hypothetical);
        }
      }
    }
    // Two items with grow 1 and basis 0 in 300, the first with a maximum of 100: round one gives
    // both 150, the first is cut to 100 and frozen, and round two gives the second the remaining
    // 200. A round that freezes nothing ends the loop, and the limit of 16 bounds it in any case.
    for (int round = 0; round < 16; ++round) {
      int used = gaps;
      double factors = 0;
      for (size_t i = line.begin; i < line.end; ++i) {
        const Item& it = items[i];
        if (it.frozen) {
          used += it.OuterMain(it.target);
        } else {
          used += it.OuterMain(it.basis);
          // Shrinking is weighted by the basis, so large items give up more. Bases of 200 and 100
          // with shrink 1 in a line of 240 lack 60 and lose 40 and 20, ending at 160 and 80.
          factors += growing ? it.grow : it.shrink * it.basis;
        }
      }
      double free_space = main_size - used;
      // Nothing is left that can flex. Leaving here also keeps the shares below from dividing by
      // zero.
      if (factors <= 0) break;
      // Grow factors that add up to less than 1 take just that part of the space: a lone item with
      // grow 0.5 and 100 free gets 50.
      if (growing && factors < 1) free_space *= factors;
      // The sum of what clamping added and removed. Above zero the minimums outweighed, so items
      // raised by theirs are frozen; below zero it is those cut by their maximums. At zero the
      // sizes fit, apart from rounding, and the line is done.
      int violation = 0;
      for (size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        double share = growing ? it.grow / factors
                               : it.shrink * it.basis / factors;
        it.unclamped =
            static_cast<int>(std::lround(it.basis + free_space * share));
        it.target = std::clamp(it.unclamped, it.min_main, it.max_main);
        violation += it.target - it.unclamped;
      }
      // Freeze what the clamping moved, and give the rest another round.
      bool any_frozen = false;
      for (size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        if (it.frozen) continue;
        if (violation == 0 || (violation > 0 && it.target > it.unclamped) ||
            (violation < 0 && it.target < it.unclamped)) {
          it.frozen = true;
          any_frozen = true;
        }
      }
      if (violation == 0 || !any_frozen) break;
    }
  }

  // Lay each item out at its main size to learn its cross size.
  for (Item& it : items) {
    // A flex or grid container given its height below lays itself out
    // again at that height: the layouts here only measure it.
    const bool relaid_at_height =
        it.box && (it.box->is_flex_container() || it.box->is_grid_container());
    // Has to agree with the stretch test at placement: an item that is merely measured here relies
    // on being given its height there. In a column the height is set at the end of this loop
    // instead.
    const bool stretched = it.align == Align::kStretch && it.cross_auto &&
                           !it.auto_cross_start && !it.auto_cross_end;
    auto lay_out = [&](int width, int available) {
      return relaid_at_height && (stretched || !row)
                 ? MeasureItem(it, width, available)
                 : RenderItem(it, width, available);
    };
    if (row) {
      lay_out(it.target, available_width);
      it.cross = BorderBoxHeight(*it.el);
      if (it.align == Align::kBaseline) {
        int b = FirstBaseline(*it.el);
        it.baseline = b >= 0 ? b : it.cross;
      }
    } else {
      int cross_space = box.content_width - it.m_cross_start - it.m_cross_end;
      bool stretch = it.align == Align::kStretch && it.cross_auto &&
                     !it.auto_cross_start && !it.auto_cross_end;
      // A width of -1 lets an auto width fill the line, which is how columns stretch their items.
      if (stretch || box.shrink_to_fit) {
        lay_out(-1, std::max(0, box.content_width));
      } else {
        // Fit the content: as wide as it wants, no wider than the line.
        // The last layout of the item unless it is fitted below.
        int wanted = (it.cross_auto ? MeasureItem(it, -1, std::max(0, box.content_width))
                                    : lay_out(-1, std::max(0, box.content_width))) -
                     it.el->margin_left() - it.el->margin_right();
        if (it.cross_auto) {
          // Where the line has 150 to give, an item that wants 180 gets 150 and one that wants 80
          // keeps 80. The room counts as no less than the item's padding and borders.
          lay_out(std::min(wanted, std::max(it.pb_cross, cross_space)),
                  std::max(0, box.content_width));
        }
      }
      it.cross = BorderBoxWidth(*it.el);
      // Comes after the item's layouts, because rendering a plain element sets its height anew.
      SetBorderBoxHeight(it, it.target);
    }
  }

  // Cross sizes of the lines.
  for (Line& line : lines) {
    // The parts above and below the shared baseline are maximized apart, so a line can be taller
    // than its tallest item. Heights of 30 and 36 with baselines at 12 and 30 give an ascent of 30
    // and a descent of 18, so 48.
    int ascent = 0, descent = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
      const Item& it = items[i];
      line.cross = std::max(line.cross, it.OuterCross());
      if (!it.BaselineAligned()) continue;
      ascent = std::max(ascent, it.m_cross_start + it.baseline);
      descent = std::max(descent, it.OuterCross() - it.m_cross_start - it.baseline);
    }
    line.baseline = ascent;
    line.cross = std::max(line.cross, ascent + descent);
  }
  int cross_size;
  // Without wrapping, the one line is as large as the container, whatever its content needs, so
  // items align against the container's own size.
  if (lines.size() == 1 && !multi_line && cross_definite) {
    lines[0].cross = cross_definite_size;
  }
  int lines_cross = 0;
  for (size_t l = 0; l < lines.size(); ++l)
    lines_cross += lines[l].cross + (l ? cross_gap : 0);
  if (cross_definite) {
    cross_size = cross_definite_size;
  } else if (row) {
    cross_size = std::max(lines_cross, box.min_height);
    if (box.max_height >= 0) cross_size = std::min(cross_size, box.max_height);
  } else {
    cross_size = lines_cross;
  }
  if (!lines.empty() && cross_size != lines_cross && multi_line) {
    // align-content: share the cross space left between the lines.
    int extra = cross_size - lines_cross;
    if (extra > 0 && align_content == Justify::kStretch) {
      // Whole pixels only: 100 over 3 lines adds 33 to each, and the last pixel stays unused after
      // them.
      int each = extra / static_cast<int>(lines.size());
      for (Line& line : lines) line.cross += each;
    }
  } else if (!lines.empty() && !multi_line && !cross_definite) {
    // Lets the line grow to a size raised by the container's minimum height, so stretched items
    // fill that as well.
    lines[0].cross = std::max(lines[0].cross, cross_size);
  }
  {
    // Summed again because the lines may have changed size just above. Lines that overflow leave 0
    // to share, so they begin at the container's edge.
    int total = 0;
    for (size_t l = 0; l < lines.size(); ++l)
      total += lines[l].cross + (l ? cross_gap : 0);
    int extra = std::max(0, cross_size - total);
    int n = static_cast<int>(lines.size());
    int offset = 0, between = 0;
    if (multi_line) Distribute(align_content, extra, n, &offset, &between);
    int pos = offset;
    for (Line& line : lines) {
      line.cross_offset = pos;
      pos += line.cross + cross_gap + between;
    }
  }

  // Place the items: main axis by justify-content and auto margins,
  // cross axis by align-self.
  for (const Line& line : lines) {
    int used = main_gap * static_cast<int>(line.end - line.begin - 1);
    int auto_margins = 0;
    for (size_t i = line.begin; i < line.end; ++i) {
      used += items[i].OuterMain(items[i].target);
      // The flags add as 0 or 1, so this counts the auto margins.
      auto_margins += items[i].auto_main_start + items[i].auto_main_end;
    }
    int free_space = main_size - used;
    int n = static_cast<int>(line.end - line.begin);
    int start = 0, between = 0, per_auto = 0;
    // Auto margins take the free space before justify-content sees it: 90 free with two of them
    // gives 45 each and leaves start and between at 0. On an overflowing line they stay 0 and
    // justify-content decides.
    if (free_space > 0 && auto_margins > 0) {
      per_auto = free_space / auto_margins;
    } else {
      Distribute(justify, free_space, n, &start, &between);
    }
    int main_pos = start;
    for (size_t i = line.begin; i < line.end; ++i) {
      Item& it = items[i];
      int ms = it.m_main_start + (it.auto_main_start ? per_auto : 0);
      int me = it.m_main_end + (it.auto_main_end ? per_auto : 0);
      int border_main = main_pos + ms;
      main_pos += ms + it.target + me + main_gap + between;

      // Cross axis.
      int space = line.cross - it.m_cross_start - it.m_cross_end;
      bool stretch = it.align == Align::kStretch && it.cross_auto &&
                     !it.auto_cross_start && !it.auto_cross_end;
      // Just rows need this step, since columns got their stretched width when the item was laid
      // out.
      if (stretch && row) {
        SetBorderBoxHeight(it, std::max(it.pb_cross, space));
        it.cross = std::max(it.pb_cross, space);
      }
      int cross_pos = it.m_cross_start;
      // Negative when the item is larger than its line; centering then lets it stick out on both
      // sides.
      int leftover = space - it.cross;
      // Auto margins win over align-self: two of them center the item, and a single one at the
      // start pushes it to the end.
      if (it.auto_cross_start && it.auto_cross_end) {
        cross_pos += leftover / 2;
      } else if (it.auto_cross_start) {
        cross_pos += leftover;
      } else if (!it.auto_cross_end) {
        if (it.align == Align::kEnd) cross_pos += leftover;
        if (it.align == Align::kCenter) cross_pos += leftover / 2;
        // Replaces the margin-based position, as the line's baseline already includes the start
        // margins. With a line baseline of 30, an item whose own is 12 is placed at 18.
        if (it.BaselineAligned()) cross_pos = line.baseline - it.baseline;
      }
      int outer_main = it.target;
      int border_cross = line.cross_offset + cross_pos;
      // Reversal mirrors the finished position in the container: an item 100 wide at 0 in 300
      // moves to 200. The cross axis is mirrored the same way, so lines and the items in them flip
      // together.
      if (main_reverse) border_main = main_size - border_main - outer_main;
      if (cross_reverse) border_cross = cross_size - border_cross - it.cross;

      int bx = row ? border_main : border_cross;
      int by = row ? border_cross : border_main;
      // The element's position is that of its content box, so border and padding are added to the
      // border-box corner. The relative shift has to follow, as it moves the position just
      // written.
      litehtml::position& pos = it.el->get_position();
      pos.x = bx + it.el->border_left() + it.el->padding_left();
      pos.y = by + it.el->border_top() + it.el->padding_top();
      if (it.el->get_element_position() == litehtml::element_position_relative)
        it.el->apply_relative_shift(box.content_width);
    }
  }

  // What the container reports.
  int max_content = 0;
  // A row reports its items side by side with their gaps, even if they were wrapped; a column
  // reports its widest item.
  if (row) {
    for (size_t i = 0; i < items.size(); ++i)
      max_content += items[i].max_content + (i ? main_gap : 0);
  } else {
    for (const Item& it : items) max_content = std::max(max_content, it.OuterCross());
  }
  result.max_content_width = max_content;
  if (row) {
    result.content_width = box.shrink_to_fit ? main_size : box.content_width;
    result.content_height = cross_size;
  } else {
    result.content_width = box.shrink_to_fit ? std::min(max_content, box.content_width)
                                             : box.content_width;
    result.content_height = main_size;
  }
  return result;
}

}  // namespace blink
