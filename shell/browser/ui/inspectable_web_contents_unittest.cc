/*
 * These tests pin down the parts of InspectableWebContents and BundledDataSource that can be
 * called as plain functions, with no window or page behind them. Stored window bounds, zoom
 * levels, protocol messages, front end paths and MIME types go in, and the results are compared
 * with literal expectations. Apart from the message splitting test, each one is a table of cases
 * run through a single loop, so a new case is a new row.
 */
#include "shell/browser/ui/inspectable_web_contents.h"

#include <cmath>
#include <string>

#include "gtest/gtest.h"
#include "shell/browser/ui/webui/devtools_ui.h"
#include "url/gurl.h"

namespace kestrune {
namespace {

// Builds the stored form of a rectangle: a dictionary with the integer keys x, y, width and
// height, which RestoreBounds reads back.
base::Value Bounds(int x, int y, int w, int h) {
  base::Value::Dict d;
  d.Set("x", x);
  d.Set("y", y);
  d.Set("width", w);
  d.Set("height", h);
  return base::Value(std::move(d));
}

TEST(InspectableWebContentsTest, RestoresBoundsOntoADisplay) {
  const std::vector<gfx::Rect> displays = {gfx::Rect(0, 0, 1280, 1024),
                                           gfx::Rect(1280, 0, 1920, 1080)};
  const gfx::Rect primary(0, 0, 1280, 1024);
  // The fourth row has a usable size but starts 50 pixels left of the primary display. It keeps
  // 400 x 300 and is centred: (1280 - 400) / 2 = 440 and (1024 - 300) / 2 = 362. In the third row
  // one bad side replaces both, so the valid height of 700 is lost too. A value without any bounds
  // gives 800 x 600 at the origin, not centred.
  struct {
    base::Value stored;
    gfx::Rect expected;
  } cases[] = {
      {Bounds(10, 20, 900, 700), gfx::Rect(10, 20, 900, 700)},
      {Bounds(1300, 10, 500, 400), gfx::Rect(1300, 10, 500, 400)},
      // Too small, and off every display: 800 x 600 centred on the primary.
      {Bounds(5000, 5000, 50, 700), gfx::Rect(240, 212, 800, 600)},
      {Bounds(-50, 0, 400, 300), gfx::Rect(440, 362, 400, 300)},
      {base::Value("not a dictionary"), gfx::Rect(0, 0, 800, 600)},
      {base::Value(base::Value::Dict()), gfx::Rect(0, 0, 800, 600)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InspectableWebContents::RestoreBounds(c.stored, displays, primary),
              c.expected)
        << c.expected.ToString();
  }
}

TEST(InspectableWebContentsTest, ZoomStepsAlongThePresets) {
  // A zoom level is the base 1.2 logarithm of the zoom factor, so level 0 is 100 percent and a
  // factor of 1.1 is about 0.523.
  auto level = [](double factor) { return std::log(factor) / std::log(1.2); };
  // At the ends, 5.0 and 0.25, a further step leaves the level alone. Level 0.5 is a factor of
  // about 1.095, which matches no preset, and it stays put in both directions.
  struct {
    double from;
    bool in;
    double to;
  } cases[] = {
      {0.0, true, level(1.1)},       {0.0, false, level(0.9)},
      {level(1.1), true, level(1.25)}, {level(0.333), false, level(0.25)},
      {level(5.0), true, level(5.0)},  {level(0.25), false, level(0.25)},
      {0.5, true, 0.5},                {0.5, false, 0.5},
  };
  for (const auto& c : cases) {
    // The levels come out of floating point logarithms, hence a tolerance and not equality.
    EXPECT_NEAR(InspectableWebContents::StepZoomLevel(c.from, c.in), c.to, 1e-9)
        << c.from << (c.in ? " in" : " out");
  }
}

TEST(InspectableWebContentsTest, SplitsProtocolMessagesOfThirtyTwoMebibytes) {
  const size_t limit = InspectableWebContents::kMaxMessageChunkSize;
  auto small = InspectableWebContents::SplitProtocolMessage("{\"id\":1}");
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].method, "dispatchMessage");
  EXPECT_EQ(small[0].piece, "{\"id\":1}");
  EXPECT_FALSE(small[0].size);

  // One byte under the limit still goes out as a single plain message; the switch to chunks
  // happens at the limit itself, not above it.
  std::string below(limit - 1, 'a');
  auto one = InspectableWebContents::SplitProtocolMessage(below);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].method, "dispatchMessage");

  std::string exact(limit, 'b');
  auto whole = InspectableWebContents::SplitProtocolMessage(exact);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].method, "dispatchMessageChunk");
  EXPECT_EQ(whole[0].piece.size(), limit);
  EXPECT_EQ(whole[0].size, "33554432");

  // The first chunk announces the length of the whole message, 33554432 + 1 bytes, and the later
  // one carries "0", which tells a continuation from a new message.
  std::string over(limit, 'c');
  over.push_back('d');
  auto two = InspectableWebContents::SplitProtocolMessage(over);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].piece.size(), limit);
  EXPECT_EQ(two[0].size, "33554433");
  EXPECT_EQ(two[1].piece, "d");
  EXPECT_EQ(two[1].size, "0");
}

TEST(BundledDataSourceTest, ServesOnlyBundledPathsWithTheirTypes) {
  // The prefix matches in any case, the query and fragment are dropped, and dot segments are
  // resolved. Surplus ".." segments stop at the root, so the result stays a relative path.
  struct {
    const char* path;
    const char* file;  // nullptr: answered with nothing
  } paths[] = {
      {"bundled/devtools_app.html", "devtools_app.html"},
      {"BUNDLED/devtools_app.html?x=1#f", "devtools_app.html"},
      {"bundled/ui/../sdk/./SDKModel.js", "sdk/SDKModel.js"},
      {"bundled/../../etc/passwd", "etc/passwd"},
      {"remote/devtools_app.html", nullptr},
      {"custom/x.js", nullptr},
  };
  for (const auto& p : paths) {
    std::optional<std::string> file = BundledDataSource::FrontEndFileForPath(p.path);
    EXPECT_EQ(file.has_value(), p.file != nullptr) << p.path;
    if (file && p.file) {
      EXPECT_EQ(*file, p.file) << p.path;
    }
  }
  // The last extension decides, in any case: a.js.map counts as map, not js. A .json path is
  // expected to come out as text/html.
  struct {
    const char* url;
    const char* type;
  } types[] = {
      {"devtools://devtools/bundled/a.HTML", "text/html"},
      {"devtools://devtools/bundled/a.css", "text/css"},
      {"devtools://devtools/bundled/A.JS", "application/javascript"},
      {"devtools://devtools/bundled/a.mjs", "application/javascript"},
      {"devtools://devtools/bundled/a.png", "image/png"},
      {"devtools://devtools/bundled/a.js.map", "application/json"},
      {"devtools://devtools/bundled/a.ts", "application/x-typescript"},
      {"devtools://devtools/bundled/a.svg", "image/svg+xml"},
      {"devtools://devtools/bundled/a.json", "text/html"},
  };
  for (const auto& t : types)
    EXPECT_EQ(BundledDataSource::GetMimeType(GURL(t.url)), t.type) << t.url;
}

}  // namespace
}  // namespace kestrune
