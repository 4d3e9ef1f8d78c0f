// The print manager of a page with a real renderer: PDF jobs that overlap
// each keep their own cookie until their own reply; and what the print
// settings of webContents.print() lay a page out as.

#include "shell/browser/printing/print_view_manager_kestrune.h"

#include <memory>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/renderer_test_util.h"
#include "content/test_support/scoped_content_browser_client.h"
#include "gtest/gtest.h"
#include "net/base/filename_util.h"
#include "shell/browser/kestrune_browser_client.h"

namespace kestrune {
namespace {

// Fixture that loads a small page from a temporary directory into a real renderer process. Members
// are destroyed in reverse order, so the observer goes before the page it watches, and the page
// before the browser client and task environment it runs on.
class PrintViewManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    // Must come before a page is loaded, since PDF rendering needs a real renderer to answer.
    ASSERT_TRUE(content::test::UseRealRendererProgram());
    page_ = content::WebContents::Create();
    // Attached by hand, because the test fetches the manager with FromWebContents, which finds
    // only what was created before.
    PrintViewManagerKestrune::CreateForWebContents(page_.get());
    observer_ = std::make_unique<content::test::PageObserver>(page_.get());
  }
  void TearDown() override {
    // The renderer program is global to the process, so it is cleared for the tests that follow.
    content::RenderProcessHost::SetRendererProgramForTesting(base::FilePath());
  }

  void Load(const std::string& body) {
    const base::FilePath path = dir_.GetPath().Append("page.html");
    ASSERT_TRUE(base::WriteFile(path, "<title>jobs</title>" + body));
    page_->GetController().LoadURL(net::FilePathToFileURL(path));
    // Spins the message loop until the load ends, so that print requests find a live frame with
    // its document in place.
    ASSERT_TRUE(observer_->RunUntil("loaded", [&] { return observer_->loaded(); }));
  }

  // US Letter, 8.5 x 11 in, at 96 pixels to the inch: 816 x 1056, with margins of 0.4 in. The
  // cookie is the only thing that differs between jobs.
  printing::mojom::PrintParamsPtr Letter(int32_t cookie) {
    auto params = std::make_unique<printing::mojom::PrintParams>();
    params->paper_width = 816;
    params->paper_height = 1056;
    params->margin_top = params->margin_right = params->margin_bottom =
        params->margin_left = 38.4;
    params->scale = 1;
    params->document_cookie = cookie;
    return params;
  }

  content::BrowserTaskEnvironment environment_;
  KestruneBrowserClient browser_client_;
  content::ScopedContentBrowserClient scoped_client_{&browser_client_};
  base::ScopedTempDir dir_;
  std::unique_ptr<content::WebContents> page_;
  std::unique_ptr<content::test::PageObserver> observer_;
};

TEST_F(PrintViewManagerTest, OverlappingPdfJobsEachEndTheirOwnCookie) {
  // The forced break makes the document exactly two pages, so that page 5 lies past its end.
  Load("<p>one</p><p style='break-before:page'>two</p>");
  auto* manager = PrintViewManagerKestrune::FromWebContents(page_.get());
  ASSERT_TRUE(manager);
  struct Done {
    bool ran = false;
    // Starts at a value neither job is expected to report, so a result that was not delivered
    // cannot pass for success.
    int result = -1;
    std::string pdf;
    // A copy of the manager's pending cookies taken inside the callback, as the list would have
    // changed again by the end of the test.
    std::vector<int32_t> pending_then;
  };
  Done first, second;
  // The callbacks hold bare pointers to the Done objects and the manager, so these must stay alive
  // until both have run.
  auto record = [manager](Done* done) {
    return base::BindOnce(
        [](PrintViewManagerKestrune* manager, Done* done, int result,
           std::string pdf) {
          done->ran = true;
          done->result = result;
          done->pdf = std::move(pdf);
          done->pending_then = manager->pending_pdf_jobs();
        },
        manager, done);
  };
  manager->PrintToPdf(page_->GetPrimaryMainFrame(), "", Letter(11),
                      record(&first));
  // Started while the first job is pending, which is what makes the two overlap.
  manager->PrintToPdf(page_->GetPrimaryMainFrame(), "5", Letter(12),
                      record(&second));
  // Checked before the message loop runs again: no reply can have been handled yet, so both
  // cookies are there in the order of the calls.
  EXPECT_EQ((std::vector<int32_t>{11, 12}), manager->pending_pdf_jobs());
  ASSERT_TRUE(observer_->RunUntil("both jobs", [&] { return first.ran && second.ran; }));
  EXPECT_EQ(0, first.result);
  // A PDF document starts with these five bytes, so this tells real output from arbitrary data.
  EXPECT_EQ(0, first.pdf.compare(0, 5, "%PDF-"));
  // Past the last page: a range error, and no document.
  EXPECT_EQ(6, second.result);
  EXPECT_TRUE(second.pdf.empty());
  // Each reply took only its own cookie away.
  EXPECT_EQ((std::vector<int32_t>{12}), first.pending_then);
  EXPECT_TRUE(second.pending_then.empty());
  EXPECT_TRUE(manager->pending_pdf_jobs().empty());
}

TEST(PrintSettingsTest, SettingsLayOutThePage) {
  struct Case {
    const char* what;
    base::Value::Dict settings;
    double width, height, top, right, bottom, left, scale;
    bool landscape, backgrounds, header_footer;
    std::string ranges, copies, sides, color;
  };
  // Items of an initializer list are const and cannot be moved from, hence the clone of each
  // value.
  auto dict = [](std::initializer_list<std::pair<const char*, base::Value>> items) {
    base::Value::Dict d;
    for (const auto& [key, value] : items) d.Set(key, value.Clone());
    return d;
  };
  base::Value::Dict letter;
  // 215900 x 279400 microns is US Letter: 8.5 x 25400 and 11 x 25400, expected below as 816 x 1056
  // pixels.
  letter.Set("width_microns", 215900);
  letter.Set("height_microns", 279400);
  base::Value::Dict custom;
  custom.Set("marginTop", 10);
  custom.Set("marginBottom", 20);
  custom.Set("marginLeft", 30);
  // The one negative side, to show that it is raised to 0 while the other three pass through.
  custom.Set("marginRight", -5);
  base::Value::List ranges;
  // A span and a single page: the latter keeps both ends in the text, giving "1-2,4-4".
  for (auto [from, to] : {std::pair{1, 2}, std::pair{4, 4}}) {
    base::Value::Dict range;
    range.Set("from", from);
    range.Set("to", to);
    ranges.Append(std::move(range));
  }
  const double a4w = 210000 * 96.0 / 25400, a4h = 297000 * 96.0 / 25400;
  // Expected values follow the order of the fields in Case: sheet, the margins from the top
  // clockwise, scale, the three switches, then the texts for ranges, copies, sides and colour. A
  // row names only the settings it tests, so its other columns check the defaults.
  Case cases[] = {
      {"defaults", base::Value::Dict(), a4w, a4h, 38.4, 38.4, 38.4, 38.4, 1,
       false, false, false, "", "1", "one-sided", "color"},
      {"letter without margins, landscape, scaled",
       dict({{"mediaSize", base::Value(letter.Clone())},
             {"marginsType", base::Value(1)}, {"landscape", base::Value(true)},
             {"scaleFactor", base::Value(50)}}),
       816, 1056, 0, 0, 0, 0, 0.5, true, false, false, "", "1", "one-sided", "color"},
      // Negative custom margins are none.
      {"custom margins",
       dict({{"marginsType", base::Value(3)},
             {"marginsCustom", base::Value(custom.Clone())}}),
       a4w, a4h, 10, 0, 20, 30, 1, false, false, false, "", "1", "one-sided", "color"},
      {"job options",
       dict({{"copies", base::Value(3)}, {"duplex", base::Value(2)},
             {"color", base::Value(1)}, {"pageRange", base::Value(ranges.Clone())},
             {"shouldPrintBackgrounds", base::Value(true)},
             {"headerFooterEnabled", base::Value(true)}}),
       a4w, a4h, 38.4, 38.4, 38.4, 38.4, 1, false, true, true, "1-2,4-4", "3",
       "two-sided-short-edge", "monochrome"},
  };
  for (const Case& c : cases) {
    printing::mojom::PrintParamsPtr p = PrintParamsFromSettings(c.settings);
    // Compared with a tolerance because the conversion from microns is not exact in floating
    // point. The margins below can be compared exactly, being whole numbers or the same 38.4.
    EXPECT_NEAR(c.width, p->paper_width, 0.01) << c.what;
    EXPECT_NEAR(c.height, p->paper_height, 0.01) << c.what;
    EXPECT_EQ((std::vector<double>{c.top, c.right, c.bottom, c.left}),
              (std::vector<double>{p->margin_top, p->margin_right,
                                   p->margin_bottom, p->margin_left}))
        << c.what;
    EXPECT_EQ(c.scale, p->scale) << c.what;
    EXPECT_EQ(c.landscape, p->landscape) << c.what;
    EXPECT_EQ(c.backgrounds, p->print_backgrounds) << c.what;
    EXPECT_EQ(c.header_footer, p->display_header_footer) << c.what;
    EXPECT_EQ(c.ranges, PageRangesFromSettings(c.settings)) << c.what;
    auto options = JobOptionsFromSettings(c.settings);
    // Indexing a map adds an empty text for a missing key, so an option that was left out shows up
    // as a mismatch here.
    EXPECT_EQ(c.copies, options["copies"]) << c.what;
    EXPECT_EQ(c.sides, options["sides"]) << c.what;
    EXPECT_EQ(c.color, options["print-color-mode"]) << c.what;
  }
}

// Checks that a resolution reaches both the layout parameters and the job options, or neither of
// them.
TEST(PrintSettingsTest, PagesPerSheetAndResolution) {
  struct Case {
    int pages_per_sheet;  // 0: not set
    int dpi_h, dpi_v;     // 0: not set
    int want_pages;
    int want_h, want_v;
    const char* resolution;  // "": none sent
  };
  // The rows take the ways through ResolutionFromSettings: nothing set, a plain choice, 72 in both
  // directions, 72 in one only, and a negative value, which discards the valid 300 beside it as
  // well.
  const Case kCases[] = {
      {0, 0, 0, 1, 0, 0, ""},
      {4, 300, 600, 4, 300, 600, "300x600dpi"},
      // What every job has when none was chosen leaves the printer's own.
      {2, 72, 72, 2, 0, 0, ""},
      {1, 72, 144, 1, 72, 144, "72x144dpi"},
      {1, -5, 300, 1, 0, 0, ""},
  };
  for (const Case& c : kCases) {
    base::Value::Dict settings;
    // Zero leaves the key out altogether, so the first row tests the defaults and not an explicit
    // 0.
    if (c.pages_per_sheet) settings.Set("pagesPerSheet", c.pages_per_sheet);
    if (c.dpi_h) settings.Set("dpiHorizontal", c.dpi_h);
    if (c.dpi_v) settings.Set("dpiVertical", c.dpi_v);
    printing::mojom::PrintParamsPtr p = PrintParamsFromSettings(settings);
    EXPECT_EQ(c.want_pages, p->pages_per_sheet) << c.pages_per_sheet;
    EXPECT_EQ(c.want_h, p->dpi_horizontal) << c.dpi_h;
    EXPECT_EQ(c.want_v, p->dpi_vertical) << c.dpi_v;
    auto options = JobOptionsFromSettings(settings);
    // Looked up with find, as indexing would add the key and hide whether it was sent.
    auto it = options.find("printer-resolution");
    EXPECT_EQ(c.resolution, it == options.end() ? "" : it->second) << c.dpi_h;
  }
}

}  // namespace
}  // namespace kestrune
