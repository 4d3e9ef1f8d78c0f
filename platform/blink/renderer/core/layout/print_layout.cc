/*
 * Turns a laid-out document into PDF bytes. PrintToPdf works out the paper and margins from the
 * settings and the @page rules, lays the document out again at the page's size, lets Paginate cut
 * it into vertical bands, and paints the bands chosen by ParsePageRanges through cairo, one or
 * several to a sheet. Links, tags and outline entries are placed along with the pages. The
 * caller's layout is borrowed: its media, viewport and scroll position are changed for the print
 * and put back at the end.
 */
#include "blink/renderer/core/layout/print_layout.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <set>
#include <string_view>

#include <litehtml/litehtml.h>
#include <litehtml/el_text.h>

#include "blink/renderer/core/layout/layout_document.h"
#include "blink/renderer/core/layout/paint_effects.h"
#include "blink/renderer/core/layout/page_being_printed.h"
#include "blink/renderer/core/layout/pdf_links.h"
#include "blink/renderer/core/layout/pdf_structure.h"
#include "blink/renderer/core/layout/style_read_cache.h"

namespace blink {

namespace {

// CSS pixels to PDF points.
constexpr double kPointsPerPixel = 72.0 / 96.0;

// The result is a view into the caller's characters and is valid only as long as they are.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
    s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A page number of a range: digits only, at least 1.
bool ReadPageNumber(std::string_view s, int* out) {
  s = Trim(s);
  // Nine digits at most keep n within an int. On failure *out is left alone, so the caller's
  // default stands.
  if (s.empty() || s.size() > 9) return false;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (n < 1) return false;
  *out = n;
  return true;
}

// A CSS length in pixels ("2cm", "1in", "10px", "0").
std::optional<double> ReadLength(std::string_view s) {
  s = Trim(s);
  if (s.empty()) return std::nullopt;
  // strtod needs a terminated string, which a view does not promise.
  std::string text(s);
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod also reads "inf" and "nan"; neither is a length.
  if (end == text.c_str() || !std::isfinite(v)) return std::nullopt;
  std::string unit = Lower(Trim(std::string_view(end)));
  // A number without a unit counts only when it is zero: "0" is a length, "10" is not.
  if (unit.empty()) return v == 0 ? std::optional<double>(0) : std::nullopt;
  if (unit == "px") return v;
  if (unit == "in") return v * 96;
  // An inch is 96 pixels and 2.54 cm, so "2.54cm" gives 96.
  if (unit == "cm") return v * 96 / 2.54;
  if (unit == "mm") return v * 96 / 25.4;
  if (unit == "q") return v * 96 / 101.6;
  if (unit == "pt") return v * 96 / 72;
  if (unit == "pc") return v * 16;
  return std::nullopt;
}

// The parts point into `s`, so the string behind it must stay unchanged while they are in use.
std::vector<std::string_view> SplitSpaces(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    size_t start = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Named page sizes of `size`, portrait, in pixels.
bool NamedPageSize(const std::string& name, double* w, double* h) {
  struct Named {
    const char* name;
    double w_mm, h_mm;
  };
  // The names are compared exactly, so callers pass them in lower case. "a4" comes out as about
  // 793.7 by 1122.5 pixels.
  static const Named kSizes[] = {
      {"a5", 148, 210},    {"a4", 210, 297},       {"a3", 297, 420},
      {"b5", 176, 250},    {"b4", 250, 353},       {"jis-b5", 182, 257},
      {"jis-b4", 257, 364}, {"letter", 215.9, 279.4}, {"legal", 215.9, 355.6},
      {"ledger", 279.4, 431.8},
  };
  for (const Named& n : kSizes) {
    if (name == n.name) {
      *w = n.w_mm * 96 / 25.4;
      *h = n.h_mm * 96 / 25.4;
      return true;
    }
  }
  return false;
}

void ReadPageDeclaration(std::string_view name, std::string_view value,
                         CssPageRule* rule) {
  const std::string property = Lower(Trim(name));
  std::string v = Lower(Trim(value));
  // The mark is cut off so that the value before it can be read; without this its last word would
  // be no length and the declaration would be dropped.
  if (v.size() > 10 && v.compare(v.size() - 10, 10, "!important") == 0)
    v = std::string(Trim(std::string_view(v).substr(0, v.size() - 10)));
  const std::vector<std::string_view> parts = SplitSpaces(v);
  if (parts.empty()) return;
  if (property == "size") {
    // Everything is gathered first and stored at the end, so a value with one bad word leaves the
    // rule as it was.
    std::optional<bool> landscape;
    std::optional<double> w, h;
    std::vector<double> lengths;
    for (std::string_view part : parts) {
      const std::string word(part);
      double nw, nh;
      if (word == "landscape") {
        landscape = true;
      } else if (word == "portrait") {
        landscape = false;
      } else if (word == "auto") {
      } else if (NamedPageSize(word, &nw, &nh)) {
        w = nw;
        h = nh;
      } else if (std::optional<double> l = ReadLength(part); l && *l > 0) {
        lengths.push_back(*l);
      } else {
        return;  // Not a size: the declaration is dropped.
      }
    }
    if (lengths.size() == 1) {
      // A single length makes a square page.
      w = h = lengths[0];
    } else if (lengths.size() == 2) {
      w = lengths[0];
      h = lengths[1];
    } else if (lengths.size() > 2) {
      return;
    }
    if (w && h) {
      // Sides are swapped only when an orientation was given and the size does not have it: "a4
      // landscape" starts out taller than wide and is turned, "a4 portrait" and plain "a4" are
      // kept.
      if (landscape.value_or(false) != (*w > *h) && landscape.has_value())
        std::swap(*w, *h);
      rule->width = w;
      rule->height = h;
      // The orientation is already in the width and height.
      rule->landscape.reset();
    } else {
      // "auto" or an orientation alone cancels a size from an earlier declaration; the orientation
      // is then applied to the paper of the settings.
      rule->width.reset();
      rule->height.reset();
      rule->landscape = landscape;
    }
    return;
  }
  auto length = [&](size_t i) { return ReadLength(parts[i]); };
  if (property == "margin") {
    std::vector<double> m;
    for (size_t i = 0; i < parts.size() && i < 4; ++i) {
      std::optional<double> l = length(i);
      // One unreadable part drops the whole shorthand, so "1in auto" sets no side.
      if (!l) return;
      m.push_back(*l);
    }
    if (parts.size() > 4) return;
    // The order is top, right, bottom, left, and missing sides are copied from their opposite:
    // "1in 2in 3in" gives 2in on the right and the left.
    if (m.size() == 1) m = {m[0], m[0], m[0], m[0]};
    if (m.size() == 2) m = {m[0], m[1], m[0], m[1]};
    if (m.size() == 3) m = {m[0], m[1], m[2], m[1]};
    rule->margin_top = m[0];
    rule->margin_right = m[1];
    rule->margin_bottom = m[2];
    rule->margin_left = m[3];
    return;
  }
  if (parts.size() != 1) return;
  std::optional<double> l = length(0);
  if (!l) return;
  if (property == "margin-top") rule->margin_top = l;
  if (property == "margin-right") rule->margin_right = l;
  if (property == "margin-bottom") rule->margin_bottom = l;
  if (property == "margin-left") rule->margin_left = l;
}

std::string StripComments(const std::string& css) {
  std::string out;
  out.reserve(css.size());
  for (size_t i = 0; i < css.size(); ++i) {
    if (css[i] == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      size_t end = css.find("*/", i + 2);
      // An unclosed comment runs to the end of the sheet, as in CSS.
      if (end == std::string::npos) break;
      // This is the closing slash; the loop's own step moves past it.
      i = end + 1;
      continue;
    }
    out += css[i];
  }
  return out;
}

// The value of a property of `el` litehtml keeps without reading it.
std::string Property(const litehtml::element& el, const char* name) {
  const char* v = el.get_style_property(name, false, nullptr);
  return v ? Lower(Trim(v)) : std::string();
}

// Either property can force the break. "left", "right" and their like count as plain page breaks
// here: no blank page is added to reach the wanted side.
bool ForcesBreak(const litehtml::element& el, const char* modern,
                 const char* legacy) {
  const std::string m = Property(el, modern);
  if (m == "page" || m == "always" || m == "left" || m == "right" ||
      m == "recto" || m == "verso")
    return true;
  const std::string l = Property(el, legacy);
  return l == "always" || l == "left" || l == "right";
}

bool AvoidsBreakInside(const litehtml::element& el) {
  const std::string m = Property(el, "break-inside");
  if (m == "avoid" || m == "avoid-page") return true;
  return Property(el, "page-break-inside") == "avoid";
}

// A vertical extent in document pixels; a page that ends exactly at `bottom` does not cut it.
struct Span {
  int top;
  int bottom;
};

struct Breaks {
  std::vector<int> forced;
  // Boxes a page should not cut: lines of text, images, boxes that avoid
  // breaks inside.
  std::vector<Span> whole;
  // The boxes of the words themselves (glyphs may stand out of their
  // line when it is shorter than the font).
  std::vector<Span> text;
};

bool IsFixed(const litehtml::element& el) {
  return el.get_element_position() == litehtml::element_position_fixed;
}

// The origin is that of the parent's content box, to which positions are relative; adding `pos` on
// the way down gives document coordinates.
void CollectBreaks(const litehtml::element::ptr& el, int origin_x, int origin_y,
                   int depth, Breaks* out) {
  if (!el || el->get_display() == litehtml::display_none) return;
  // Fixed boxes are on every page, outside the flow that is cut.
  if (IsFixed(*el)) return;
  const litehtml::position& pos = el->get_position();
  // `pos` covers the content alone, so padding and border are added to get the edges of the border
  // box.
  const int top = origin_y + pos.y - el->padding_top() - el->border_top();
  const int bottom = origin_y + pos.y + pos.height + el->padding_bottom() +
                     el->border_bottom();
  const size_t children = el->get_children_count();
  if (ForcesBreak(*el, "break-before", "page-break-before"))
    out->forced.push_back(top);
  if (ForcesBreak(*el, "break-after", "page-break-after"))
    out->forced.push_back(bottom);
  if (children == 0) {
    // Words and images are not cut; a word stands for its line, which
    // begins half the leading above the text. (Empty boxes are cut.)
    if (dynamic_cast<const litehtml::el_text*>(el.get())) {
      // A text 15 pixels high with a line height of 20 has 5 of leading: 3 go above and 2 below,
      // and an odd pixel always goes on top.
      const int leading = std::max(0, el->line_height() - pos.height);
      if (bottom > top) {
        out->whole.push_back({top - (leading + 1) / 2, bottom + leading / 2});
        out->text.push_back({top, bottom});
      }
    } else if (el->is_replaced() && bottom > top) {
      out->whole.push_back({top, bottom});
    }
    return;
  }
  // The children are still visited, because a box taller than a page is cut after all and its
  // lines then need their own spans.
  if (AvoidsBreakInside(*el) && bottom > top) out->whole.push_back({top, bottom});
  // The engine's layout is recursive to the same depth.
  if (depth > LayoutDocument::kMaxDepth) return;
  for (size_t i = 0; i < children; ++i) {
    CollectBreaks(el->get_child(static_cast<int>(i)), origin_x + pos.x,
                  origin_y + pos.y, depth + 1, out);
  }
}

// Where the pages go on a sheet: `pages` cells of `columns`, from
// (x, y), each page scaled by `scale` and centred in its cell.
struct SheetLayout {
  double width, height;
  int pages = 1;
  int columns = 1;
  double x = 0, y = 0;
  double cell_width, cell_height;
  double scale = 1;
};

// Gives the cells for the supported page counts. Other counts, 1 among them, keep the paper as it
// is with one page at full scale.
SheetLayout LayOutSheet(int pages_per_sheet, double paper_w, double paper_h) {
  SheetLayout sheet;
  sheet.width = sheet.cell_width = paper_w;
  sheet.height = sheet.cell_height = paper_h;
  int columns = 1, rows = 1;
  switch (pages_per_sheet) {
    case 2: columns = 2; break;
    case 4: columns = rows = 2; break;
    case 6: columns = 3; rows = 2; break;
    case 9: columns = rows = 3; break;
    case 16: columns = rows = 4; break;
    default: return sheet;
  }
  // Pages side by side in a row of two or three: the sheet turns.
  if (columns != rows) std::swap(sheet.width, sheet.height);
  // Landscape pages go one above the other on the sheet turned upright.
  if (paper_w > paper_h && columns != rows) std::swap(columns, rows);
  sheet.pages = columns * rows;
  sheet.columns = columns;
  sheet.cell_width = sheet.width / columns;
  sheet.cell_height = sheet.height / rows;
  // The smaller ratio lets the page fit both ways. Two pages of 816 by 1056 share a sheet of 1056
  // by 816 in cells of 528 by 816: the scale is 528/816, about 0.647, and the page, now about 683
  // high, is moved down by about 66 to the cell's middle.
  sheet.scale = std::min(sheet.cell_width / paper_w, sheet.cell_height / paper_h);
  sheet.x = (sheet.cell_width - paper_w * sheet.scale) / 2;
  sheet.y = (sheet.cell_height - paper_h * sheet.scale) / 2;
  return sheet;
}

struct Heading {
  int level;
  int top;
  std::string text;
};

// Walks in document order with the origins added up as in CollectBreaks. PrintToPdf takes the
// result page by page, going forward only.
void CollectHeadings(const litehtml::element::ptr& el, int origin_y,
                     int depth, std::vector<Heading>* out) {
  if (!el || el->get_display() == litehtml::display_none ||
      depth > LayoutDocument::kMaxDepth || IsFixed(*el))
    return;
  const litehtml::position& pos = el->get_position();
  const char* tag = el->get_tagName();
  if (tag && std::strlen(tag) == 2 && (tag[0] == 'h' || tag[0] == 'H') &&
      tag[1] >= '1' && tag[1] <= '6') {
    std::string text;
    el->get_text(text);
    std::string_view t = Trim(text);
    if (!t.empty())
      out->push_back({tag[1] - '0', origin_y + pos.y, std::string(t)});
    // A heading's text already holds that of its children, so nothing inside it is searched.
    return;
  }
  for (size_t i = 0; i < el->get_children_count(); ++i)
    CollectHeadings(el->get_child(static_cast<int>(i)), origin_y + pos.y,
                    depth + 1, out);
}

// cairo calls this as it writes. The string behind `closure` must live until the surface is
// finished, since the last bytes come then.
cairo_status_t AppendBytes(void* closure, const unsigned char* data,
                           unsigned int length) {
  static_cast<std::string*>(closure)->append(
      reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_mon counts from 0 and tm_year from 1900, hence the additions below.
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d/%d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  return text;
}

// PaintMarginBox fills the spans by class. The empty third span takes the right end, so that
// space-between leaves the title between it and the date.
const char kDefaultHeader[] =
    "<div style='font:8px sans-serif;padding:12px 38px 0;display:flex;"
    "justify-content:space-between'><span class=date></span>"
    "<span class=title></span><span></span></div>";
const char kDefaultFooter[] =
    "<div style='font:8px sans-serif;padding:0 38px 12px;display:flex;"
    "justify-content:space-between'><span class=url></span>"
    "<span><span class=pageNumber></span>/<span class=totalPages></span>"
    "</span></div>";

// Paints a header or footer of the page into `box` of `cr` (CSS pixels of
// the paper), the header at the top of the box, the footer at its bottom.
void PaintMarginBox(cairo_t* cr, const std::string& markup, bool at_bottom,
                    double x, double y, double width, double height,
                    const PrintSettings& settings, const std::string& date,
                    int page_number, int total_pages) {
  if (width < 1 || height < 1) return;
  // The box is a document of its own, so the printed document's styles do not reach it, and
  // templates are parsed anew on each page.
  LayoutDocument box;
  box.container()->SetPrintMedia(true);
  box.SetViewportSize(static_cast<int>(width), static_cast<int>(height));
  box.LoadHtml("<!DOCTYPE html><html><head><style>html,body{margin:0}"
               "</style></head><body>" + markup + "</body></html>");
  litehtml::element::ptr root = box.root();
  if (!root) return;
  // The values are put in after parsing, not joined to the markup, so a '<' in a title never goes
  // through LoadHtml.
  const struct {
    const char* selector;
    std::string value;
  } kValues[] = {
      {".date", date},
      {".title", settings.title.value_or("")},
      {".url", settings.url.value_or("")},
      {".pageNumber", std::to_string(page_number)},
      {".totalPages", std::to_string(total_pages)},
  };
  for (const auto& v : kValues) {
    for (const litehtml::element::ptr& el : root->select_all(v.selector)) {
      // An empty value still replaces the children, which removes placeholder text from the
      // template.
      box.SetChildren(el, v.value.empty() ? litehtml::elements_vector()
                                          : box.CreateText(v.value));
      box.InitAfterChange(el);
    }
  }
  // One restyle and one layout serve all the replacements; the height read next depends on them.
  box.Restyle(root);
  box.Layout();
  const double content = std::min<double>(box.document_height(), height);
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  // A footer 20 pixels high in a margin of 38 is moved down by 18 to rest on the paper's edge;
  // taller content was limited to the box above, so it starts at the top.
  cairo_translate(cr, x, at_bottom ? y + height - content : y);
  {
    StyleReadCache::Scope reads;
    // In the coordinates of the box, because the origin has just been moved.
    litehtml::position clip(0, 0, static_cast<int>(width),
                            static_cast<int>(std::ceil(content)));
    box.document()->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, 0, &clip);
  }
  cairo_restore(cr);
}

}  // namespace

// Fills `pages` with page indexes from 0, in ascending order. It is emptied first and filled only
// on success, so an error leaves it empty.
PrintResult ParsePageRanges(const std::string& ranges, int page_count,
                            std::vector<int>* pages) {
  pages->clear();
  // One flag per page makes order and repeats in the text irrelevant: "3,1-2,2" gives 0, 1, 2.
  std::vector<char> chosen(std::max(page_count, 0), 0);
  std::string_view rest = Trim(ranges);
  if (rest.empty()) {
    for (int i = 0; i < page_count; ++i) pages->push_back(i);
    return PrintResult::kSuccess;
  }
  while (true) {
    const size_t comma = rest.find(',');
    std::string_view piece = Trim(rest.substr(0, comma));
    // Open ends keep these defaults: "-3" starts at page 1 and "4-" runs to the last page.
    int from = 1, to = page_count;
    const size_t dash = piece.find('-');
    if (dash == std::string_view::npos) {
      // An empty piece, as in "1,,2", fails here too.
      if (!ReadPageNumber(piece, &from)) return PrintResult::kPageRangeSyntaxError;
      to = from;
    } else {
      std::string_view first = Trim(piece.substr(0, dash));
      std::string_view last = Trim(piece.substr(dash + 1));
      if (first.empty() && last.empty()) return PrintResult::kPageRangeSyntaxError;
      if (!first.empty() && !ReadPageNumber(first, &from))
        return PrintResult::kPageRangeSyntaxError;
      if (!last.empty() && !ReadPageNumber(last, &to))
        return PrintResult::kPageRangeSyntaxError;
      // Tested only when an end was written: with 3 pages, "5-" is a start beyond the document,
      // not a reversed range.
      if (!last.empty() && from > to) return PrintResult::kPageRangeInvalid;
    }
    // A start beyond the document is an error, but an end beyond it is cut: of 10 pages, "8-20"
    // prints 8 to 10 and "11" fails.
    if (from > page_count) return PrintResult::kPageCountExceeded;
    to = std::min(to, page_count);
    for (int p = from; p <= to; ++p) chosen[p - 1] = 1;
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  for (int i = 0; i < page_count; ++i) {
    if (chosen[i]) pages->push_back(i);
  }
  return PrintResult::kSuccess;
}

CssPageRule ReadPageRules(const std::vector<std::string>& sheets) {
  // One rule collects from all sheets, so a later declaration replaces an earlier one of the same
  // property.
  CssPageRule rule;
  for (const std::string& sheet : sheets) {
    // Comments go first, so that a brace or an "@page" inside one is not taken for real.
    const std::string css = StripComments(sheet);
    size_t at = 0;
    while ((at = css.find("@page", at)) != std::string::npos) {
      at += 5;
      const size_t open = css.find('{', at);
      if (open == std::string::npos) break;
      // Rules for some pages only (:first, named pages) are not read.
      const bool every_page = Trim(std::string_view(css).substr(at, open - at)).empty();
      // The block, with the margin boxes' blocks inside it skipped.
      size_t i = open + 1;
      int nesting = 0;
      std::string declarations;
      for (; i < css.size(); ++i) {
        const char c = css[i];
        if (c == '{') {
          ++nesting;
          // The at-keyword of the margin box goes with its block.
          size_t back = declarations.find_last_of(";");
          // In "margin:1in; @top-left {...} size:a4" the text is cut back to "margin:1in;" at the
          // brace, and " size:a4" is added after the block closes.
          declarations.erase(back == std::string::npos ? 0 : back + 1);
        } else if (c == '}') {
          if (nesting == 0) break;
          --nesting;
        } else if (nesting == 0) {
          declarations += c;
        }
      }
      // Blocks that are not read are still scanned to their end, and the search goes on from
      // there.
      at = i;
      if (!every_page) continue;
      std::string_view rest(declarations);
      // The last declaration may lack its semicolon; pieces without a colon are passed over.
      while (!rest.empty()) {
        const size_t semi = rest.find(';');
        std::string_view decl = rest.substr(0, semi);
        const size_t colon = decl.find(':');
        if (colon != std::string_view::npos)
          ReadPageDeclaration(decl.substr(0, colon), decl.substr(colon + 1), &rule);
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
      }
    }
  }
  return rule;
}

// Cuts the document into bands that follow each other without gaps, each at most `page_height`
// tall. With nothing to avoid, 2500 pixels at 1000 a page give 0-1000, 1000-2000 and 2000-2500.
std::vector<PrintedPage> Paginate(LayoutDocument& layout, int page_height) {
  std::vector<PrintedPage> pages;
  // At least 1, so an empty document still gets a page; the page height is raised to 1 below so
  // that the loop moves forward.
  const int height = std::max(layout.document_height(), 1);
  page_height = std::max(page_height, 1);
  Breaks breaks;
  if (litehtml::element::ptr root = layout.root())
    CollectBreaks(root, 0, 0, 0, &breaks);
  std::sort(breaks.forced.begin(), breaks.forced.end());
  // By top: a page looks only at the boxes that start on it.
  std::sort(breaks.whole.begin(), breaks.whole.end(),
            [](const Span& a, const Span& b) { return a.top < b.top; });
  std::sort(breaks.text.begin(), breaks.text.end(),
            [](const Span& a, const Span& b) { return a.top < b.top; });
  int top = 0;
  // The last forced break taken (a page may start a little above it).
  int taken = 0;
  while (top < height) {
    const int limit = top + page_height;
    int end = limit;
    // The next break strictly below both the page's top and the last one taken. A break at the
    // very top thus makes no empty page, equal breaks count once, and a page that starts above its
    // break does not stop at it again.
    auto forced = std::upper_bound(breaks.forced.begin(), breaks.forced.end(),
                                   std::max(top, taken));
    if (forced != breaks.forced.end() && *forced <= limit) {
      end = taken = *forced;
      // Words after the break whose glyphs stand out above it go to the
      // next page whole, rather than cut at this page's edge.
      int moved = end;
      for (auto s = breaks.text.begin(); s != breaks.text.end() && s->top < end; ++s) {
        // A word moves on when it crosses the break with its middle at or below it: for a break at
        // 1000, a word from 996 to 1012 moves the end to 996, while one from 985 to 1003 stays.
        // Words at the page's top are left out, so the page keeps some height.
        if (s->top > top && s->bottom > end && s->top + s->bottom >= 2 * end)
          moved = std::min(moved, s->top);
      }
      end = moved;
    } else if (limit < height) {
      // Up above whatever the natural end would cut, as long as something
      // is left on the page; a box taller than a page is cut anyway.
      auto first = std::upper_bound(
          breaks.whole.begin(), breaks.whole.end(), top,
          [](int y, const Span& s) { return y < s.top; });
      // Moving up may cut another box, so this repeats until nothing changes. With an end of 1000,
      // a line at 990-1010 pulls it to 990, which cuts an image at 900-995, so the next round ends
      // at 900. Only boxes that start below the page's top count, which keeps the end below that
      // top.
      for (int rounds = 0; rounds < 64; ++rounds) {
        int moved = end;
        for (auto s = first; s != breaks.whole.end() && s->top < end; ++s) {
          if (s->top < moved && moved < s->bottom &&
              s->bottom - s->top <= page_height)
            moved = s->top;
        }
        if (moved == end) break;
        end = moved;
      }
      if (end <= top) end = limit;
    }
    // Only the last band can reach past the document, and it is shortened to its height.
    pages.push_back({top, std::min(end, height)});
    top = end;
  }
  if (pages.empty()) pages.push_back({0, 0});
  return pages;
}

PrintOutput PrintToPdf(LayoutDocument& layout,
                       const std::vector<std::string>& sheets,
                       const PrintSettings& settings) {
  PrintOutput output;
  const CssPageRule css = ReadPageRules(sheets);
  // The settings' orientation is applied first; a CSS page size then replaces the result, or a CSS
  // orientation turns it.
  double paper_w = settings.paper_width, paper_h = settings.paper_height;
  if (settings.landscape) std::swap(paper_w, paper_h);
  if (settings.prefer_css_page_size) {
    if (css.width && css.height) {
      paper_w = *css.width;
      paper_h = *css.height;
    } else if (css.landscape && *css.landscape != (paper_w > paper_h)) {
      std::swap(paper_w, paper_h);
    }
  }
  // The document's @page margins win over the given ones.
  const double mt = css.margin_top.value_or(settings.margin_top);
  const double mr = css.margin_right.value_or(settings.margin_right);
  const double mb = css.margin_bottom.value_or(settings.margin_bottom);
  const double ml = css.margin_left.value_or(settings.margin_left);
  const double scale = settings.scale > 0 ? settings.scale : 1;
  const double content_w = paper_w - ml - mr;
  const double content_h = paper_h - mt - mb;
  // Written as negations so that NaN fails as well. The upper limit keeps the conversions to int
  // in range. Returning is fine here because the layout has not been touched yet.
  if (!(content_w >= 1) || !(content_h >= 1) || !std::isfinite(paper_w) ||
      !std::isfinite(paper_h) || paper_w > 1e6 || paper_h > 1e6) {
    output.result = PrintResult::kPrintingFailed;
    return output;
  }
  // The document is laid out in unscaled pixels: 720 pixels of content at scale 2 give a layout
  // 360 wide. Rounding down keeps the scaled result inside the margins.
  const int layout_w = std::max(1, static_cast<int>(std::floor(content_w / scale)));
  const int layout_h = std::max(1, static_cast<int>(std::floor(content_h / scale)));

  PageContainer* container = layout.container();
  // The state of the screen, put back at the end. From here on no path may return early, or the
  // document would stay in its print layout.
  const int screen_w = layout.viewport_width();
  const int screen_h = layout.viewport_height();
  const int scroll_x = layout.scroll_x();
  const int scroll_y = layout.scroll_y();
  // Set before the layout, which has to follow the print media rules.
  container->SetPrintMedia(true);
  container->SetSkipBackgrounds(!settings.print_backgrounds);
  layout.SetViewportSize(layout_w, layout_h);
  layout.Layout();
  layout.SetScroll(0, 0);

  const std::vector<PrintedPage> pages = Paginate(layout, layout_h);
  std::vector<int> chosen;
  // Reported even when the page ranges turn out to be wrong.
  output.document_pages = static_cast<int>(pages.size());
  output.result = ParsePageRanges(settings.page_ranges,
                                  output.document_pages, &chosen);
  if (output.result == PrintResult::kSuccess) {
    std::string pdf;
    const SheetLayout sheet = LayOutSheet(settings.pages_per_sheet, paper_w, paper_h);
    // cairo measures PDF pages in points: 816 pixels become 612. The bytes arrive in `pdf`, which
    // therefore has to outlive the surface.
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
        &AppendBytes, &pdf, sheet.width * kPointsPerPixel,
        sheet.height * kPointsPerPixel);
    if (settings.dpi_horizontal > 0 && settings.dpi_vertical > 0)
      cairo_surface_set_fallback_resolution(surface, settings.dpi_horizontal,
                                            settings.dpi_vertical);
    if (settings.title && !settings.title->empty())
      cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE,
                                     settings.title->c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR,
                                   "Kestrune");
    cairo_t* cr = cairo_create(surface);
    const std::string date = settings.date.empty() ? Today() : settings.date;
    const int total = static_cast<int>(chosen.size());
    // The places "#id" links lead to, by the printed page they are on.
    std::vector<std::vector<PdfLinks::Target>> targets(total);
    std::set<std::string> destinations;
    {
      std::vector<int> printed_as(pages.size(), -1);
      // The reverse of `chosen`: with pages 2 and 4 chosen, entry 2 is 0, entry 4 is 1 and the
      // rest stay -1.
      for (int n = total - 1; n >= 0; --n) printed_as[chosen[n]] = n;
      for (PdfLinks::Target& t : PdfLinks::CollectTargets(layout.root())) {
        // The first band that ends below the target holds it; one at or past the end of the
        // document goes to the last page.
        auto page = std::upper_bound(
            pages.begin(), pages.end(), t.top,
            [](int top, const PrintedPage& p) { return top < p.bottom; });
        if (page == pages.end()) page = pages.end() - 1;
        const int n = printed_as[page - pages.begin()];
        // A target on a page that is not printed gets no destination, and links to it stay URLs.
        if (n < 0 || t.top < page->top) continue;
        destinations.insert(t.id);
        targets[n].push_back(std::move(t));
      }
    }
    // Made once the names are complete, since each link is checked against them while the pages
    // are painted.
    PdfLinks links(std::move(destinations));
    std::vector<Heading> headings;
    std::unique_ptr<PdfStructure> structure;
    std::vector<std::string> alts;
    // Created before the first page and kept until the last, so that one "Document" tag spans them
    // all. The outline, too, is written only for tagged output.
    if (settings.tagged) {
      CollectHeadings(layout.root(), 0, 0, &headings);
      structure = std::make_unique<PdfStructure>(cr);
    }
    size_t next_heading = 0;
    for (int n = 0; n < total; ++n) {
      const PrintedPage& page = pages[chosen[n]];
      // With four pages to a sheet in two columns, n = 6 is cell 2: first column, second row of
      // the second sheet.
      const int cell = n % sheet.pages;
      // The page's place on its sheet, in CSS pixels of the sheet.
      const double page_x = sheet.x + (cell % sheet.columns) * sheet.cell_width;
      const double page_y = sheet.y + (cell / sheet.columns) * sheet.cell_height;
      cairo_save(cr);
      // From the outside in: points to pixels, the cell's place, the shrinking of the page, then
      // the margins and the print scale.
      cairo_scale(cr, kPointsPerPixel, kPointsPerPixel);
      cairo_translate(cr, page_x, page_y);
      cairo_scale(cr, sheet.scale, sheet.scale);
      // A second save, so that the margin boxes below are painted in paper pixels without the
      // margins and the scale.
      cairo_save(cr);
      cairo_translate(cr, ml, mt);
      cairo_scale(cr, scale, scale);
      // Shorter than the page when it ended early; clipping to it keeps content that belongs to
      // the next page from showing twice.
      const int band = page.bottom - page.top;
      if (litehtml::document* doc = layout.document()) {
        StyleReadCache::Scope reads;
        // The flow shows the page's band; the fixed boxes, painted in
        // their stacking order among its boxes, the whole page's box (as
        // on a screen of the page's size) on every page.
        PageBeingPrinted on_page(cr, litehtml::position(0, 0, layout_w, layout_h));
        cairo_save(cr);
        cairo_rectangle(cr, 0, 0, layout_w, band);
        cairo_clip(cr);
        litehtml::position clip(0, 0, layout_w, band);
        // The whole document is drawn moved up by the band's top, and the clip picks out the band.
        doc->draw(reinterpret_cast<litehtml::uint_ptr>(cr), 0, -page.top, &clip);
        cairo_restore(cr);
      }
      cairo_restore(cr);
      if (settings.display_header_footer) {
        // The headings and images of a template must not get into the structure tree or the list
        // of alternative texts.
        if (structure) structure->set_paused(true);
        PaintMarginBox(cr,
                       settings.header_template.empty() ? kDefaultHeader
                                                        : settings.header_template,
                       false, 0, 0, paper_w, mt, settings, date, n + 1, total);
        PaintMarginBox(cr,
                       settings.footer_template.empty() ? kDefaultFooter
                                                        : settings.footer_template,
                       true, 0, paper_h - mb, paper_w, mb, settings, date, n + 1,
                       total);
        if (structure) structure->set_paused(false);
      }
      cairo_restore(cr);
      // Placed after the restore, so the sums repeat the transforms by hand: with a left margin of
      // 48, a target at 100 and no scaling, x is 148 * 0.75 = 111 points.
      for (const PdfLinks::Target& t : targets[n]) {
        PdfLinks::AddDestination(
            cr, t.id,
            (page_x + (ml + t.left * scale) * sheet.scale) * kPointsPerPixel,
            (page_y + (mt + (t.top - page.top) * scale) * sheet.scale) *
                kPointsPerPixel);
      }
      // The headings on this page, as the outline's entries.
      while (next_heading < headings.size() &&
             headings[next_heading].top < page.bottom) {
        const Heading& h = headings[next_heading++];
        // Headings on skipped pages are stepped over without an entry, so the index keeps up with
        // the pages.
        if (h.top < page.top) continue;
        char link[96];
        // The page number is that of the sheet, counted from 1, because a sheet is one page of the
        // PDF.
        std::snprintf(link, sizeof link, "page=%d pos=[%g %g]",
                      n / sheet.pages + 1,
                      (page_x + ml * sheet.scale) * kPointsPerPixel,
                      (page_y + (mt + (h.top - page.top) * scale) * sheet.scale) *
                          kPointsPerPixel);
        cairo_pdf_surface_add_outline(surface, CAIRO_PDF_OUTLINE_ROOT,
                                      h.text.c_str(), link,
                                      static_cast<cairo_pdf_outline_flags_t>(0));
      }
      // A sheet is put out when its cells are full or the pages run out: five pages at four to a
      // sheet give two sheets, after n = 3 and n = 4.
      if (cell == sheet.pages - 1 || n == total - 1) cairo_show_page(cr);
    }
    if (structure) {
      // Copied out before the structure goes. Its destructor still ends tags on `cr`, so it must
      // run before cairo_destroy.
      alts = structure->figure_alts();
      structure.reset();
    }
    cairo_destroy(cr);
    // Finishing writes the rest of the file into `pdf` and may fail, so the status is read after
    // it and before the surface is destroyed.
    cairo_surface_finish(surface);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (ok) {
      // The texts can be added only now, since they change offsets in the complete file.
      output.pdf = alts.empty() ? std::move(pdf) : AddFigureAlts(pdf, alts);
      output.printed_pages = total;
    } else {
      output.result = PrintResult::kPrintingFailed;
    }
  }

  // Reached after success, bad page ranges and cairo errors alike. The scroll position is set
  // last, once the document has its screen layout again.
  container->SetPrintMedia(false);
  container->SetSkipBackgrounds(false);
  layout.SetViewportSize(screen_w, screen_h);
  layout.Layout();
  layout.SetScroll(scroll_x, scroll_y);
  return output;
}

}  // namespace blink
