#include "blink/renderer/core/layout/print_layout.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include <cairo.h>
#include <poppler.h>

#include "blink/renderer/core/layout/layout_document.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

TEST(PrintLayoutTest, PageRanges) {
  struct Case {
    const char* ranges;
    int page_count;
    PrintResult result;
    std::vector<int> pages;
  };
  const Case kCases[] = {
      {"", 3, PrintResult::kSuccess, {0, 1, 2}},
      {"  ", 2, PrintResult::kSuccess, {0, 1}},
      {"1-3, 5", 6, PrintResult::kSuccess, {0, 1, 2, 4}},
      // In document order, each page once.
      {"5,1-2,2", 6, PrintResult::kSuccess, {0, 1, 4}},
      {"-2", 5, PrintResult::kSuccess, {0, 1}},
      {"4-", 5, PrintResult::kSuccess, {3, 4}},
      {"2-9", 4, PrintResult::kSuccess, {1, 2, 3}},
      {"3", 3, PrintResult::kSuccess, {2}},
      {"3-1", 5, PrintResult::kPageRangeInvalid, {}},
      {"4", 3, PrintResult::kPageCountExceeded, {}},
      {"1, 7-8", 3, PrintResult::kPageCountExceeded, {}},
      {"0", 3, PrintResult::kPageRangeSyntaxError, {}},
      {"a", 3, PrintResult::kPageRangeSyntaxError, {}},
      {"1-2-3", 3, PrintResult::kPageRangeSyntaxError, {}},
      {"1,,2", 3, PrintResult::kPageRangeSyntaxError, {}},
      {"-", 3, PrintResult::kPageRangeSyntaxError, {}},
      {"1.5", 3, PrintResult::kPageRangeSyntaxError, {}},
  };
  for (const Case& c : kCases) {
    std::vector<int> pages = {99};
    EXPECT_EQ(c.result, ParsePageRanges(c.ranges, c.page_count, &pages))
        << c.ranges;
    if (c.result == PrintResult::kSuccess) {
      EXPECT_EQ(c.pages, pages) << c.ranges;
    }
  }
}

TEST(PrintLayoutTest, PageRules) {
  struct Case {
    const char* css;
    double width, height;  // 0: none
    int landscape;         // -1 none, 0 portrait, 1 landscape
    double top, right, bottom, left;  // -1: none
  };
  const double in = 96;
  const Case kCases[] = {
      {"@page { size: 4in 6in; margin: 1in }", 4 * in, 6 * in, -1, in, in, in, in},
      {"@page{size:A5 landscape}", 210 * 96 / 25.4, 148 * 96 / 25.4, -1, -1, -1, -1, -1},
      {"@page { size: landscape }", 0, 0, 1, -1, -1, -1, -1},
      {"@page { size: 300px; margin: 10px 20px }", 300, 300, -1, 10, 20, 10, 20},
      {"@page { margin: 1px 2px 3px; margin-left: 2cm }", 0, 0, -1, 1, 2, 3, 2 * 96 / 2.54},
      // Only rules for every page; margin boxes inside do not leak.
      {"@page :first { margin: 5px } @page { @top-center { margin: 9px } margin-top: 7pt }",
       0, 0, -1, 7 * 96.0 / 72, -1, -1, -1},
      // Not sizes: dropped.
      {"@page { size: 4in 6in 7in; margin: red }", 0, 0, -1, -1, -1, -1, -1},
      {"/* @page { margin: 1in } */ p { color: red }", 0, 0, -1, -1, -1, -1, -1},
  };
  for (const Case& c : kCases) {
    CssPageRule rule = ReadPageRules({c.css});
    EXPECT_EQ(c.width != 0, rule.width.has_value()) << c.css;
    if (rule.width) {
      EXPECT_NEAR(c.width, *rule.width, 0.01) << c.css;
      EXPECT_NEAR(c.height, *rule.height, 0.01) << c.css;
    }
    EXPECT_EQ(c.landscape >= 0, rule.landscape.has_value()) << c.css;
    if (rule.landscape) {
      EXPECT_EQ(c.landscape == 1, *rule.landscape) << c.css;
    }
    const std::optional<double> got[] = {rule.margin_top, rule.margin_right,
                                         rule.margin_bottom, rule.margin_left};
    const double want[] = {c.top, c.right, c.bottom, c.left};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(want[i] >= 0, got[i].has_value()) << c.css << " side " << i;
      if (got[i]) {
        EXPECT_NEAR(want[i], *got[i], 0.01) << c.css << " side " << i;
      }
    }
  }
}

// A document of `body` laid out for print at 400 px wide pages of `page`
// px, and the pages it falls into.
struct Paged {
  LayoutDocument doc;
  std::vector<PrintedPage> pages;
  Paged(const std::string& body, int page) {
    doc.container()->SetPrintMedia(true);
    doc.SetViewportSize(400, page);
    doc.LoadHtml("<!DOCTYPE html><html><head><style>body{margin:0;"
                 "font:20px/25px sans-serif}</style></head><body>" + body +
                 "</body></html>");
    doc.Layout();
    pages = Paginate(doc, page);
  }
  int Top(const char* id) {
    auto el = doc.root()->select_one(std::string("#") + id);
    return el ? doc.BorderBox(*el).y : -1;
  }
  int Bottom(const char* id) {
    auto el = doc.root()->select_one(std::string("#") + id);
    return el ? doc.BorderBox(*el).y + doc.BorderBox(*el).height : -1;
  }
};

TEST(PrintLayoutTest, PagesBreakWhereTheDocumentAsks) {
  struct Case {
    const char* body;
    // The ids whose top starts a page, after the first.
    std::vector<const char*> starts;
  };
  const Case kCases[] = {
      {"<div id=a style='height:50px'></div>"
       "<div id=b style='break-before:page;height:50px'></div>"
       "<div id=c style='page-break-before:always;height:50px'></div>",
       {"b", "c"}},
      {"<div id=a style='height:50px;page-break-after:always'></div>"
       "<div id=b style='height:50px;break-after:page'></div><div id=c>x</div>",
       {"b", "c"}},
      // A box that avoids breaks inside moves to the next page whole.
      {"<div id=a style='height:250px'></div>"
       "<div id=b style='height:100px;break-inside:avoid'><div style='height:100px'></div></div>",
       {"b"}},
      {"<div id=a style='height:250px'></div>"
       "<div id=b style='height:100px;page-break-inside:avoid'><div style='height:100px'></div></div>",
       {"b"}},
      // "auto" breaks where the page ends, through empty boxes too: the
      // second page starts 300 px down, within b.
      {"<div id=a style='height:290px'></div>"
       "<div id=b style='break-before:auto;break-inside:auto'>"
       "<div style='height:10px'></div><div id=c style='height:100px'></div></div>"
       "<div id=d style='height:200px;break-before:always'></div>",
       {"c", "d"}},
  };
  for (const Case& c : kCases) {
    Paged paged(c.body, 300);
    ASSERT_EQ(c.starts.size() + 1, paged.pages.size()) << c.body;
    EXPECT_EQ(0, paged.pages[0].top);
    for (size_t i = 0; i < c.starts.size(); ++i) {
      EXPECT_EQ(paged.Top(c.starts[i]), paged.pages[i + 1].top) << c.body;
      EXPECT_EQ(paged.pages[i].bottom, paged.pages[i + 1].top) << c.body;
    }
  }
}

TEST(PrintLayoutTest, PagesEndBetweenLinesOfText) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "word" + std::to_string(i) + " ";
  // A page of 110 px holds four lines of 25 px and a part of the fifth.
  Paged paged("<p id=p style='margin:0'>" + text + "</p>", 110);
  ASSERT_GT(paged.pages.size(), 3u);
  for (size_t i = 0; i + 1 < paged.pages.size(); ++i) {
    EXPECT_EQ(100 * static_cast<int>(i + 1), paged.pages[i].bottom) << i;
    EXPECT_EQ(paged.pages[i].bottom, paged.pages[i + 1].top);
  }
  EXPECT_EQ(paged.Bottom("p"), paged.pages.back().bottom);
}

TEST(PrintLayoutTest, PrintMediaAppliesScreenDoesNot) {
  LayoutDocument doc;
  doc.SetViewportSize(800, 600);
  doc.LoadHtml(
      "<!DOCTYPE html><html><head><style>body{margin:0}"
      "@media screen { #s { height: 5000px } }"
      "@media print { #p { height: 2500px } }</style></head>"
      "<body><div id=s></div><div id=p></div></body></html>");
  doc.Layout();
  ASSERT_EQ(5000, doc.document_height());
  PrintSettings settings;
  settings.paper_width = 500;
  settings.paper_height = 1100;
  settings.margin_top = settings.margin_bottom = 50;
  PrintOutput out = PrintToPdf(doc, {}, settings);
  ASSERT_EQ(PrintResult::kSuccess, out.result);
  // 2500 px of print content on pages of 1000 px.
  EXPECT_EQ(3, out.document_pages);
  EXPECT_EQ(3, out.printed_pages);
  EXPECT_EQ(0, out.pdf.compare(0, 5, "%PDF-"));
  // The screen's layout again afterwards.
  EXPECT_EQ(5000, doc.document_height());
  EXPECT_EQ(800, doc.viewport_width());
}

// The PDF's page boxes in points.
std::vector<std::string> MediaBoxes(const std::string& pdf) {
  std::vector<std::string> boxes;
  std::regex box("/MediaBox \\[ *([0-9. ]+?) *\\]");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box);
       it != std::sregex_iterator(); ++it)
    boxes.push_back((*it)[1]);
  return boxes;
}

TEST(PrintLayoutTest, PaperSizeOrientationScaleAndRanges) {
  struct Case {
    const char* css;
    bool landscape;
    bool prefer_css;
    double scale;
    const char* ranges;
    PrintResult result;
    int printed;
    const char* media_box;
  };
  // 2000 px of content on letter paper with 0.4 in margins (960 px a page).
  const Case kCases[] = {
      {"", false, false, 1, "", PrintResult::kSuccess, 3, "0 0 612 792"},
      {"", true, false, 1, "", PrintResult::kSuccess, 3, "0 0 792 612"},
      // Half the size: half the pages.
      {"", false, false, 0.5, "", PrintResult::kSuccess, 2, "0 0 612 792"},
      {"", false, false, 1, "2-", PrintResult::kSuccess, 2, "0 0 612 792"},
      {"", false, false, 1, "4", PrintResult::kPageCountExceeded, 0, ""},
      // The document's size only when preferred; its margins always.
      {"@page { size: 4in 4in }", false, false, 1, "", PrintResult::kSuccess, 3, "0 0 612 792"},
      {"@page { size: 4in 4in }", false, true, 1, "", PrintResult::kSuccess, 7, "0 0 288 288"},
      {"@page { margin: 0 }", false, false, 1, "", PrintResult::kSuccess, 2, "0 0 612 792"},
  };
  for (const Case& c : kCases) {
    LayoutDocument doc;
    doc.SetViewportSize(800, 600);
    doc.LoadHtml(std::string("<!DOCTYPE html><html><head><style>body{margin:0}") +
                 c.css + "</style></head><body><div style='height:2000px'>"
                 "</div></body></html>");
    doc.Layout();
    PrintSettings settings;
    settings.landscape = c.landscape;
    settings.prefer_css_page_size = c.prefer_css;
    settings.scale = c.scale;
    settings.page_ranges = c.ranges;
    PrintOutput out = PrintToPdf(doc, {c.css}, settings);
    EXPECT_EQ(c.result, out.result) << c.css << c.ranges;
    EXPECT_EQ(c.printed, out.printed_pages) << c.css << c.landscape << c.scale;
    if (c.result != PrintResult::kSuccess) {
      EXPECT_TRUE(out.pdf.empty());
      continue;
    }
    std::vector<std::string> boxes = MediaBoxes(out.pdf);
    ASSERT_FALSE(boxes.empty());
    for (const std::string& b : boxes) EXPECT_EQ(c.media_box, b) << c.css;
  }
}

TEST(PrintLayoutTest, PaperWithoutContentAreaFails) {
  LayoutDocument doc;
  doc.LoadHtml("<p>x</p>");
  doc.Layout();
  PrintSettings settings;
  settings.margin_left = settings.margin_right = 500;
  EXPECT_EQ(PrintResult::kPrintingFailed, PrintToPdf(doc, {}, settings).result);
}

// A PDF read back with poppler.
class Pdf {
 public:
  explicit Pdf(const std::string& bytes) {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    doc_ = poppler_document_new_from_bytes(data, nullptr, nullptr);
    g_bytes_unref(data);
  }
  ~Pdf() {
    if (doc_) g_object_unref(doc_);
  }
  bool ok() const { return doc_ != nullptr; }
  int pages() const { return doc_ ? poppler_document_get_n_pages(doc_) : 0; }
  std::string Text(int page) const {
    PopplerPage* p = poppler_document_get_page(doc_, page);
    char* text = poppler_page_get_text(p);
    std::string out = text ? text : "";
    g_free(text);
    g_object_unref(p);
    return out;
  }
  // Where `text` is on a page, in points from the top left (the first
  // place only); false when it is not there.
  bool Find(int page, const char* text, double* x, double* y) const {
    PopplerPage* p = poppler_document_get_page(doc_, page);
    double w, h;
    poppler_page_get_size(p, &w, &h);
    GList* found = poppler_page_find_text(p, text);
    bool any = found != nullptr;
    if (any) {
      auto* r = static_cast<PopplerRectangle*>(found->data);
      *x = std::min(r->x1, r->x2);
      // Found text is placed from the bottom of the page.
      *y = h - std::max(r->y1, r->y2);
    }
    g_list_free_full(found, reinterpret_cast<GDestroyNotify>(poppler_rectangle_free));
    g_object_unref(p);
    return any;
  }
  // How many pixels of a page (rendered at 1 px per point) in the rectangle
  // are darker than mid grey.
  int DarkPixels(int page, int x, int y, int w, int h) const {
    PopplerPage* p = poppler_document_get_page(doc_, page);
    double pw, ph;
    poppler_page_get_size(p, &pw, &ph);
    cairo_surface_t* surface = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, static_cast<int>(pw), static_cast<int>(ph));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    poppler_page_render_for_printing(p, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int dark = 0;
    for (int j = std::max(0, y); j < y + h && j < static_cast<int>(ph); ++j) {
      for (int i = std::max(0, x); i < x + w && i < static_cast<int>(pw); ++i) {
        const uint32_t px = *reinterpret_cast<const uint32_t*>(data + j * stride + i * 4);
        if (((px >> 8) & 0xff) < 128) ++dark;
      }
    }
    cairo_surface_destroy(surface);
    g_object_unref(p);
    return dark;
  }

 private:
  PopplerDocument* doc_ = nullptr;
};

int Count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    ++n;
  return n;
}

// Prints `body` on 400 x 500 px paper with 50 px margins (pages of 300 px
// in points: 300 x 375 with 37.5 margins).
PrintOutput PrintBody(const std::string& body, PrintSettings settings = {},
                      const std::string& base_url = "") {
  LayoutDocument doc;
  doc.SetViewportSize(800, 600);
  doc.LoadHtml("<!DOCTYPE html><html><head><style>body{margin:0;"
               "font:16px/20px sans-serif}</style></head><body>" + body +
               "</body></html>", base_url);
  doc.Layout();
  settings.paper_width = 400;
  settings.paper_height = 500;
  settings.margin_top = settings.margin_right = settings.margin_bottom =
      settings.margin_left = 50;
  return PrintToPdf(doc, {}, settings);
}

TEST(PrintLayoutTest, FixedBoxesAreOnEveryPageWhole) {
  // Three pages, the last short, the second ended early by a break.
  PrintOutput out = PrintBody(
      "<div style='position:fixed;top:0;left:0'>HEADBOX</div>"
      "<div style='position:fixed;bottom:0;right:0'>FOOTBOX</div>"
      "<div style='height:380px;padding-top:30px'>one</div>"
      "<div style='height:40px'>two</div>"
      "<div style='break-before:page;padding-top:30px'>three</div>");
  ASSERT_EQ(PrintResult::kSuccess, out.result);
  Pdf pdf(out.pdf);
  ASSERT_EQ(3, pdf.pages());
  for (int page = 0; page < 3; ++page) {
    const std::string text = pdf.Text(page);
    EXPECT_EQ(1, Count(text, "HEADBOX")) << page << ": " << text;
    EXPECT_EQ(1, Count(text, "FOOTBOX")) << page << ": " << text;
    double x, y;
    // At the top of the page's box, and at its bottom however much of
    // the page the flow fills.
    ASSERT_TRUE(pdf.Find(page, "HEADBOX", &x, &y));
    EXPECT_NEAR(37.5, y, 2) << page;
    ASSERT_TRUE(pdf.Find(page, "FOOTBOX", &x, &y));
    EXPECT_NEAR(375 - 37.5 - 15, y, 4) << page;
    EXPECT_GT(pdf.DarkPixels(page, 200, 320, 100, 18), 10) << page;
  }
}

TEST(PrintLayoutTest, FixedBoxesTakeTheirPlaceInTheStackingOrderOnEveryPage) {
  // A black fixed box over the top 100 px of each page, and a white box
  // over its upper half at the top of each page: which one shows there
  // is up to their z-indices.
  const char kFixed[] =
      "<div style='position:fixed;top:0;left:0;width:300px;height:100px;"
      "background:black;z-index:%s'></div>";
  const char kCover[] =
      "<div style='%sheight:50px;background:white;%s'></div>"
      "<div style='height:250px'></div>";
  struct Case {
    const char* fixed_z;
    const char* cover_style;
    bool cover_shows;
  };
  const Case kCases[] = {
      {"-1", "", true},                      // a watermark under the flow
      {"auto", "", false},                   // fixed boxes are above the flow
      {"1", "position:relative;z-index:5", true},
      {"10", "position:relative;z-index:5", false},
      {"1", "position:relative;z-index:1", true},  // later in the document
  };
  for (const Case& c : kCases) {
    char fixed[256];
    std::snprintf(fixed, sizeof fixed, kFixed, c.fixed_z);
    std::string body = fixed;
    for (const char* breaks : {"", "break-before:page;"}) {
      char cover[256];
      std::snprintf(cover, sizeof cover, kCover, breaks, c.cover_style);
      body += cover;
    }
    SCOPED_TRACE(body);
    PrintSettings settings;
    settings.print_backgrounds = true;
    PrintOutput out = PrintBody(body, settings);
    ASSERT_EQ(PrintResult::kSuccess, out.result);
    Pdf pdf(out.pdf);
    ASSERT_EQ(2, pdf.pages());
    for (int page = 0; page < 2; ++page) {
      // Points: the page's box starts at 37.5; 50 px are 37.5 pt.
      const int dark_top = pdf.DarkPixels(page, 40, 40, 200, 30);
      if (c.cover_shows) {
        EXPECT_EQ(0, dark_top) << page;
      } else {
        EXPECT_EQ(200 * 30, dark_top) << page;
      }
      // Below the cover the fixed box shows on every page.
      EXPECT_EQ(200 * 30, pdf.DarkPixels(page, 40, 80, 200, 30)) << page;
    }
  }
}

// The links of a PDF's pages as "page: uri URL" or "page: dest NAME",
// each with the rectangle it covers (points from the top left).
struct PdfLink {
  std::string what;
  double x1, y1, x2, y2;
};
std::vector<PdfLink> LinksOf(const std::string& bytes) {
  std::vector<PdfLink> out;
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  PopplerDocument* doc = poppler_document_new_from_bytes(data, nullptr, nullptr);
  g_bytes_unref(data);
  if (!doc) return out;
  for (int i = 0; i < poppler_document_get_n_pages(doc); ++i) {
    PopplerPage* page = poppler_document_get_page(doc, i);
    double w, h;
    poppler_page_get_size(page, &w, &h);
    GList* mapping = poppler_page_get_link_mapping(page);
    for (GList* l = mapping; l; l = l->next) {
      auto* m = static_cast<PopplerLinkMapping*>(l->data);
      std::string what = std::to_string(i + 1) + ": ";
      if (m->action->type == POPPLER_ACTION_URI) {
        what += std::string("uri ") + m->action->uri.uri;
      } else if (m->action->type == POPPLER_ACTION_GOTO_DEST &&
                 m->action->goto_dest.dest->type == POPPLER_DEST_NAMED) {
        what += std::string("dest ") + m->action->goto_dest.dest->named_dest;
      } else {
        what += "other";
      }
      out.push_back({what, m->area.x1, h - m->area.y2, m->area.x2, h - m->area.y1});
    }
    poppler_page_free_link_mapping(mapping);
    g_object_unref(page);
  }
  g_object_unref(doc);
  return out;
}

// Where a named destination leads: its page (from 1) and its top in
// points from the top of the page; page 0 when there is none.
int DestinationOf(const std::string& bytes, const char* name, double* top) {
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  PopplerDocument* doc = poppler_document_new_from_bytes(data, nullptr, nullptr);
  g_bytes_unref(data);
  if (!doc) return 0;
  int page = 0;
  if (PopplerDest* dest = poppler_document_find_dest(doc, name)) {
    page = dest->page_num;
    PopplerPage* p = poppler_document_get_page(doc, page - 1);
    double w = 0, h = 0;
    if (p) {
      poppler_page_get_size(p, &w, &h);
      g_object_unref(p);
    }
    *top = h - dest->top;
    poppler_dest_free(dest);
  }
  g_object_unref(doc);
  return page;
}

TEST(PrintLayoutTest, LinksLeadToTheirUrlsAndPlaces) {
  // Page 2 starts with the target (a break before it).
  const std::string kSecond =
      "<div style='break-before:page;height:40px'></div>"
      "<h2 id=sec style='margin:0;font-size:16px'>Second</h2>";
  struct Case {
    std::string body;
    const char* ranges;
    std::vector<std::string> links;
  };
  const Case kCases[] = {
      {"<p><a href='https://example.com/a?q=it%27s'>away</a></p>", "",
       {"1: uri https://example.com/a?q=it%27s"}},
      // Quotes and backslashes in an href are the URL's, not the tag's.
      {"<p><a href=\"https://example.com/(it's)\\x y\">away</a></p>", "",
       {"1: uri https://example.com/(it's)%5Cx%20y"}},
      {"<p><a href='next.html'>relative</a></p>", "",
       {"1: uri https://example.com/dir/next.html"}},
      {"<p><a href='#sec'>inside</a></p>" + kSecond, "", {"1: dest sec"}},
      // Its target is on a page not printed: a link to it in the document.
      {"<p><a href='#sec'>inside</a></p>" + kSecond, "1",
       {"1: uri https://example.com/dir/doc.html#sec"}},
      // Any id names a place, and leaves the document readable.
      {"<p><a href=\"#a'b\\(c)\xC3\xA9\">odd</a></p>"
       "<h2 id=\"a'b\\(c)\xC3\xA9\" style='break-before:page'>odd</h2>", "",
       {"1: dest a~27b~5C~28c~29~C3~A9"}},
      {"<p><a href='#nowhere'>missing</a></p>", "",
       {"1: uri https://example.com/dir/doc.html#nowhere"}},
      {"<p><a href='javascript:void(0)'>script</a><a>no href</a></p>", "", {}},
      // A link's image, and a link's block content.
      {"<a href='https://example.com/i'><img width=40 height=40 src='data:image/png;"
       "base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAABmJLR0QA/wD/AP+gvaeTAAAAEElEQVQImWP8z4AATAxEcQAz0QEH1mUzKgAAAABJRU5ErkJggg=='></a>"
       "<a href='https://example.com/b'><div>block</div></a>", "",
       {"1: uri https://example.com/i", "1: uri https://example.com/b"}},
  };
  for (bool tagged : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.body + (tagged ? " (tagged)" : ""));
      PrintSettings settings;
      settings.tagged = tagged;
      settings.page_ranges = c.ranges;
      PrintOutput out = PrintBody(c.body, settings, "https://example.com/dir/doc.html");
      ASSERT_EQ(PrintResult::kSuccess, out.result);
      std::vector<std::string> links, expected = c.links;
      for (const PdfLink& l : LinksOf(out.pdf)) links.push_back(l.what);
      std::sort(links.begin(), links.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(expected, links);
    }
  }
  // The link covers its text; the destination is the target's top on
  // the second page.
  PrintOutput out = PrintBody(
      "<p style='margin:0'>see <a href='#sec'>LINKTEXT</a> here</p>" + kSecond);
  Pdf pdf(out.pdf);
  double x, y;
  ASSERT_TRUE(pdf.Find(0, "LINKTEXT", &x, &y));
  std::vector<PdfLink> links = LinksOf(out.pdf);
  ASSERT_EQ(1u, links.size());
  EXPECT_NEAR(x, links[0].x1, 2);
  EXPECT_NEAR(y, links[0].y1, 4);
  double found_x, found_y;
  ASSERT_TRUE(pdf.Find(0, "here", &found_x, &found_y));
  EXPECT_LT(links[0].x2, found_x);
  EXPECT_GT(links[0].x2, x + 30);
  double top = 0;
  EXPECT_EQ(2, DestinationOf(out.pdf, "sec", &top));
  // 37.5 pt of margin, 40 px (30 pt) of box above the heading.
  EXPECT_NEAR(67.5, top, 1.5);
}

TEST(PrintLayoutTest, ImagesPrintWithoutBackgrounds) {
  // A red picture with a black background around it, beside a black box.
  const std::string body =
      "<img style='display:block;padding:10px;background:black' width=40 "
      "height=40 src='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAABmJLR0QA/wD/AP+gvaeTAAAAEElEQVQImWP8z4AATAxEcQAz0QEH1mUzKgAAAABJRU5ErkJggg=='>"
      "<div style='width:60px;height:60px;background:black'></div>";
  for (bool backgrounds : {false, true}) {
    SCOPED_TRACE(backgrounds ? "with backgrounds" : "without backgrounds");
    PrintSettings settings;
    settings.print_backgrounds = backgrounds;
    Pdf pdf(PrintBody(body, settings).pdf);
    // Points: the page starts at 37.5; the picture at 10 px (7.5 pt) in,
    // 30 pt wide; the box below the 60 px (45 pt) of the image's box.
    EXPECT_EQ(26 * 26, pdf.DarkPixels(0, 47, 47, 26, 26));
    const int padding = pdf.DarkPixels(0, 38, 38, 6, 40);
    const int box = pdf.DarkPixels(0, 40, 85, 40, 40);
    if (backgrounds) {
      EXPECT_EQ(6 * 40, padding);
      EXPECT_EQ(40 * 40, box);
    } else {
      EXPECT_EQ(0, padding);
      EXPECT_EQ(0, box);
    }
  }
}

TEST(PrintLayoutTest, TextShadowsAreNoText) {
  for (const char* shadow : {"3px 3px 0 black", "3px 3px 2px black"}) {
    SCOPED_TRACE(shadow);
    const std::string body = std::string("<p style='margin:0;font-size:30px;text-shadow:") +
                             shadow + "'>SHADOWED words</p>";
    Pdf pdf(PrintBody(body).pdf);
    EXPECT_EQ("SHADOWED words", pdf.Text(0));
    // The shadow is painted: more of the line is dark than without it.
    Pdf plain(PrintBody("<p style='margin:0;font-size:30px'>SHADOWED words</p>").pdf);
    EXPECT_GT(pdf.DarkPixels(0, 37, 37, 225, 40),
              plain.DarkPixels(0, 37, 37, 225, 40) + 100);
  }
}

TEST(PrintLayoutTest, GlyphsAboveAForcedBreakGoWithTheirLine) {
  // Text taller than its line stands out above the box that breaks.
  const std::string body =
      "<div style='height:100px'>before</div>"
      "<p id=p style='margin:0;break-before:page;font-size:40px;line-height:8px'>"
      "TALLWORD</p>";
  Paged paged(body, 300);
  ASSERT_EQ(2u, paged.pages.size());
  EXPECT_LT(paged.pages[1].top, paged.Top("p"));
  EXPECT_GT(paged.pages[1].top, 50);
  PrintOutput out = PrintBody(body);
  Pdf pdf(out.pdf);
  ASSERT_EQ(2, pdf.pages());
  EXPECT_EQ(std::string::npos, pdf.Text(0).find("TALLWORD"));
  EXPECT_NE(std::string::npos, pdf.Text(1).find("TALLWORD"));
  // Nothing of it on the first page; all of its glyphs on the second.
  EXPECT_EQ(0, pdf.DarkPixels(0, 0, 60, 300, 280));
  EXPECT_GT(pdf.DarkPixels(1, 37, 37, 250, 12), 20);
}

TEST(PrintLayoutTest, PagesPerSheet) {
  struct Case {
    int pages_per_sheet;
    bool landscape;
    int sheets;
    // The sheet in points, and where the second page's text is on the
    // first sheet relative to the first page's: beside it, below it or
    // on the next sheet.
    double width, height;
    enum { kBeside, kBelow, kNextSheet } second;
  };
  // Paper of 300 x 375 pt.
  const Case kCases[] = {
      {1, false, 5, 300, 375, Case::kNextSheet},
      {2, false, 3, 375, 300, Case::kBeside},
      {2, true, 3, 300, 375, Case::kBelow},
      {4, false, 2, 300, 375, Case::kBeside},
      {6, false, 1, 375, 300, Case::kBeside},
      {6, true, 1, 300, 375, Case::kBeside},
      {16, false, 1, 300, 375, Case::kBeside},
      // Not a count of a sheet's grid: one a sheet.
      {3, false, 5, 300, 375, Case::kNextSheet},
  };
  std::string body;
  for (int i = 1; i <= 5; ++i)
    body += "<div style='break-after:page'>PAGE" + std::string(1, 'A' + i - 1) + "</div>";
  for (const Case& c : kCases) {
    PrintSettings settings;
    settings.pages_per_sheet = c.pages_per_sheet;
    settings.landscape = c.landscape;
    PrintOutput out = PrintBody(body, settings);
    ASSERT_EQ(PrintResult::kSuccess, out.result);
    EXPECT_EQ(5, out.printed_pages);
    Pdf pdf(out.pdf);
    ASSERT_EQ(c.sheets, pdf.pages()) << c.pages_per_sheet << c.landscape;
    std::vector<std::string> boxes = MediaBoxes(out.pdf);
    ASSERT_FALSE(boxes.empty());
    char box[64];
    std::snprintf(box, sizeof box, "0 0 %g %g", c.width, c.height);
    EXPECT_EQ(box, boxes[0]) << c.pages_per_sheet << c.landscape;
    double ax, ay, bx, by;
    ASSERT_TRUE(pdf.Find(0, "PAGEA", &ax, &ay));
    if (c.second == Case::kNextSheet) {
      EXPECT_FALSE(pdf.Find(0, "PAGEB", &bx, &by));
      EXPECT_TRUE(pdf.Find(1, "PAGEB", &bx, &by));
      continue;
    }
    ASSERT_TRUE(pdf.Find(0, "PAGEB", &bx, &by)) << c.pages_per_sheet;
    if (c.second == Case::kBeside) {
      EXPECT_GT(bx, ax + 20) << c.pages_per_sheet << c.landscape;
      EXPECT_NEAR(ay, by, 1) << c.pages_per_sheet << c.landscape;
    } else {
      EXPECT_GT(by, ay + 20) << c.pages_per_sheet << c.landscape;
      EXPECT_NEAR(ax, bx, 1) << c.pages_per_sheet << c.landscape;
    }
    // Every page is somewhere, each once.
    std::string all;
    for (int i = 0; i < pdf.pages(); ++i) all += pdf.Text(i);
    for (const char* name : {"PAGEA", "PAGEB", "PAGEC", "PAGED", "PAGEE"})
      EXPECT_EQ(1, Count(all, name)) << c.pages_per_sheet << name;
  }
}

// The pixel widths of the PDF's images.
std::vector<int> ImageWidths(const std::string& pdf) {
  std::vector<int> widths;
  std::regex image("/Subtype /Image[^>]*?/Width ([0-9]+)");
  for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), image);
       it != std::sregex_iterator(); ++it)
    widths.push_back(std::stoi((*it)[1]));
  return widths;
}

TEST(PrintLayoutTest, RasterizedShadowsFollowTheResolution) {
  // A blurred shadow is a mask of pixels: as many as the resolution asks.
  const std::string body =
      "<div style='margin:20px;width:100px;height:50px;"
      "box-shadow:4px 4px 6px black'></div>";
  struct Case {
    int dpi;
    double per_css_pixel;
  };
  // The paper's own (300) unless one is given; at most four times the
  // screen's.
  const Case kCases[] = {{0, 300 / 96.0}, {96, 1}, {192, 2}, {1200, 4}};
  for (const Case& c : kCases) {
    PrintSettings settings;
    settings.print_backgrounds = true;
    settings.dpi_horizontal = settings.dpi_vertical = c.dpi;
    PrintOutput out = PrintBody(body, settings);
    ASSERT_EQ(PrintResult::kSuccess, out.result);
    std::vector<int> widths = ImageWidths(out.pdf);
    ASSERT_FALSE(widths.empty()) << c.dpi;
    const int largest = *std::max_element(widths.begin(), widths.end());
    // The box and the blur's reach on both sides.
    EXPECT_NEAR(c.per_css_pixel * 120, largest, 4 * c.per_css_pixel + 2) << c.dpi;
  }
  // The shadow is there, below and right of the box.
  Pdf pdf(PrintBody(body).pdf);
  EXPECT_GT(pdf.DarkPixels(0, 37 + 15 + 76, 37 + 15 + 10, 3, 20), 10);
}

TEST(PrintLayoutTest, LuminanceMasksFollowTheResolution) {
  const std::string body =
      "<div style='margin:20px;width:100px;height:50px;background:black;"
      "mask-image:linear-gradient(white, black);mask-mode:luminance'></div>";
  const struct {
    int dpi;
    double per_css_pixel;
  } kCases[] = {{0, 300 / 96.0}, {96, 1}, {192, 2}, {1200, 4}};
  for (const auto& c : kCases) {
    PrintSettings settings;
    settings.print_backgrounds = true;
    settings.dpi_horizontal = settings.dpi_vertical = c.dpi;
    PrintOutput out = PrintBody(body, settings);
    ASSERT_EQ(PrintResult::kSuccess, out.result);
    std::vector<int> widths = ImageWidths(out.pdf);
    ASSERT_FALSE(widths.empty()) << c.dpi;
    EXPECT_NEAR(c.per_css_pixel * 100, *std::max_element(widths.begin(), widths.end()),
                c.per_css_pixel + 1) << c.dpi;
  }
  // Opaque at the top, clear at the bottom.
  Pdf pdf(PrintBody(body, [] {
            PrintSettings s;
            s.print_backgrounds = true;
            return s;
          }()).pdf);
  EXPECT_EQ(60 * 5, pdf.DarkPixels(0, 37 + 15 + 5, 37 + 15 + 2, 60, 5));
  EXPECT_EQ(0, pdf.DarkPixels(0, 37 + 15 + 5, 37 + 15 + 31, 60, 5));
}

// The structure of a tagged PDF as "Kind(children)" with "[alt]" for the
// alternative texts; empty when it has none.
std::string StructureOf(PopplerStructureElementIter* iter) {
  std::string out;
  static const struct {
    PopplerStructureElementKind kind;
    const char* name;
  } kNames[] = {
      {POPPLER_STRUCTURE_ELEMENT_DOCUMENT, "Document"},
      {POPPLER_STRUCTURE_ELEMENT_PARAGRAPH, "P"},
      {POPPLER_STRUCTURE_ELEMENT_HEADING_1, "H1"},
      {POPPLER_STRUCTURE_ELEMENT_HEADING_2, "H2"},
      {POPPLER_STRUCTURE_ELEMENT_LIST, "L"},
      {POPPLER_STRUCTURE_ELEMENT_LIST_ITEM, "LI"},
      {POPPLER_STRUCTURE_ELEMENT_LIST_BODY, "LBody"},
      {POPPLER_STRUCTURE_ELEMENT_TABLE, "Table"},
      {POPPLER_STRUCTURE_ELEMENT_TABLE_ROW, "TR"},
      {POPPLER_STRUCTURE_ELEMENT_TABLE_HEADING, "TH"},
      {POPPLER_STRUCTURE_ELEMENT_TABLE_DATA, "TD"},
      {POPPLER_STRUCTURE_ELEMENT_FIGURE, "Figure"},
      {POPPLER_STRUCTURE_ELEMENT_BLOCKQUOTE, "BlockQuote"},
      {POPPLER_STRUCTURE_ELEMENT_LINK, "Link"},
      {POPPLER_STRUCTURE_ELEMENT_OBJECT_REFERENCE, "OBJR"},
  };
  if (!iter) return out;
  do {
    PopplerStructureElement* el = poppler_structure_element_iter_get_element(iter);
    const PopplerStructureElementKind kind = poppler_structure_element_get_kind(el);
    if (kind == POPPLER_STRUCTURE_ELEMENT_CONTENT) {
      g_object_unref(el);
      continue;
    }
    if (!out.empty()) out += ' ';
    const char* name = "?";
    for (const auto& n : kNames) {
      if (n.kind == kind) name = n.name;
    }
    out += name;
    if (gchar* alt = poppler_structure_element_get_alt_text(el)) {
      out += std::string("[") + alt + "]";
      g_free(alt);
    }
    PopplerStructureElementIter* child = poppler_structure_element_iter_get_child(iter);
    const std::string inner = StructureOf(child);
    if (child) poppler_structure_element_iter_free(child);
    if (!inner.empty()) out += "(" + inner + ")";
    g_object_unref(el);
  } while (poppler_structure_element_iter_next(iter));
  return out;
}

std::string StructureOf(const std::string& pdf) {
  GBytes* data = g_bytes_new(pdf.data(), pdf.size());
  PopplerDocument* doc = poppler_document_new_from_bytes(data, nullptr, nullptr);
  g_bytes_unref(data);
  if (!doc) return "not a PDF";
  PopplerStructureElementIter* iter = poppler_structure_element_iter_new(doc);
  std::string out = StructureOf(iter);
  if (iter) poppler_structure_element_iter_free(iter);
  g_object_unref(doc);
  return out;
}

TEST(PrintLayoutTest, TaggedPdfHasTheDocumentsStructure) {
  const char kPixel[] =
      "src='data:image/gif;base64,R0lGODlhAQABAIAAAP8AAAAAACH5BAAAAAAALAAAAAAB"
      "AAEAAAICRAEAOw==' width=20 height=20";
  struct Case {
    std::string body;
    const char* structure;
  };
  const Case kCases[] = {
      {"<h1>Title</h1><p>Text</p><div>loose</div>", "Document(H1 P)"},
      {"<ul><li>one</li><li>two</li></ul><ol><li>three</li></ol>",
       "Document(L(LI(LBody) LI(LBody)) L(LI(LBody)))"},
      // Rows from the cells the table paints, header cells apart.
      {"<table><thead><tr><th>A</th><th>B</th></tr></thead>"
       "<tr><td>1</td><td>2</td></tr><tr><td>3</td><td>4</td></tr></table>",
       "Document(Table(TR(TH TH) TR(TD TD) TR(TD TD)))"},
      // Images with their alternative text; an empty one is decoration.
      {std::string("<p>see <img alt='Caf\xC3\xA9 \xF0\x9F\x8D\xB0' ") + kPixel +
           "></p><img alt='' " + kPixel + "><img " + kPixel + ">",
       "Document(P(Figure[Caf\xC3\xA9 \xF0\x9F\x8D\xB0]) Figure)"},
      {"<blockquote><p>quoted</p></blockquote>", "Document(BlockQuote(P))"},
      {"<p>see <a href='https://example.com/'>there</a></p>", "Document(P(Link(OBJR)))"},
      // Each box once, on the page it is on; fixed boxes on every page.
      {"<h1>One</h1><div style='height:400px'></div><h2>Two</h2><p>end</p>",
       "Document(H1 H2 P)"},
      {"<p style='position:fixed;top:0'>fixed</p><div style='height:400px'></div>"
       "<h2>Two</h2>",
       "Document(P H2 P)"},
  };
  for (const Case& c : kCases) {
    PrintSettings settings;
    settings.tagged = true;
    PrintOutput out = PrintBody(c.body, settings);
    ASSERT_EQ(PrintResult::kSuccess, out.result) << c.body;
    EXPECT_EQ(c.structure, StructureOf(out.pdf)) << c.body;
    // The same document untagged has none.
    EXPECT_EQ("", StructureOf(PrintBody(c.body).pdf)) << c.body;
  }
}

TEST(PrintLayoutTest, HeadersAndFootersAreNoPartOfTheStructure) {
  PrintSettings settings;
  settings.tagged = true;
  settings.display_header_footer = true;
  settings.header_template = "<p style='margin:0;font-size:10px'>head</p>";
  settings.footer_template = "<h1 style='margin:0;font-size:10px'>foot</h1>";
  PrintOutput out = PrintBody("<p>body</p>", settings);
  EXPECT_EQ("Document(P)", StructureOf(out.pdf));
  EXPECT_NE(std::string::npos, Pdf(out.pdf).Text(0).find("foot"));
}

}  // namespace
}  // namespace blink
