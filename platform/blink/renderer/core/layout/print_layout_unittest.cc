#include "blink/renderer/core/layout/print_layout.h"

#include <regex>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace blink
