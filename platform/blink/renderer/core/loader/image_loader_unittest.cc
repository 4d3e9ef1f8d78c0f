/*
 * Follows images from the fetch to the painted pixel: events and their order, element state,
 * sharing of one fetch, limits on size and number, and what layout draws. Pages and images come
 * from fixtures served first; a held one stays unanswered until Release(), which lets a test look
 * at the state before an image arrives and choose the order of arrival. Page script writes to a
 * log through L(), and the tests compare that log, the fetcher's requests or pixels read from a
 * cairo surface. Generated fixtures answer URLs by rule, so thousands of images need no separate
 * set-up.
 */
#include "blink/renderer/core/loader/image_loader.h"

#include <cairo.h>

#include <chrono>
#include <string>

#include "base/files/file_path.h"
#include "base/files/scoped_temp_dir.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/local_frame_view.h"
#include "blink/renderer/core/html/html_element.h"
#include "blink/renderer/core/loader/document_loader.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/loader/resource/image_resource_content.h"
#include "blink/renderer/core/loader/test_support/loader_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

// The checksum PNG chunks carry, worked out bit by bit from the low end. 0u - (crc & 1u) is all
// ones when the low bit is set and zero otherwise, so the constant is mixed in just for a set bit.
uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k)
      crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A real PNG whose header then claims `width` x `height`.
std::string PngClaiming(uint32_t width, uint32_t height) {
  std::string png = LoaderTest::Png(1, 1);
  // Signature (8), length (4), "IHDR", width, height, ..., CRC.
  auto put32 = [&](size_t at, uint32_t v) {
    // Most significant byte first, as PNG stores numbers: 60000 is EA60 in hex and is written as
    // 00 00 EA 60.
    for (int i = 0; i < 4; ++i)
      png[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  put32(16, width);
  put32(20, height);
  // Written last because it covers both sizes: 17 bytes from offset 12, four of chunk type and 13
  // of header data. With a stale checksum a decoder could refuse the file for that reason, and the
  // size limit would go untested.
  put32(29, Crc32(png.substr(12, 17)));
  return png;
}

// Lays the frame out, paints its viewport and returns the pixel at (x, y)
// as 0xRRGGBB.
uint32_t PaintedPixel(LocalFrameView& view, int x, int y) {
  // Layout is also what asks for CSS backgrounds, so calling this can start fetches.
  view.UpdateLayout();
  int w = view.viewport_width(), h = view.viewport_height();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  view.Paint(cr, litehtml::position(0, 0, w, h));
  cairo_destroy(cr);
  // Cairo may hold drawing back, so it is flushed before the bytes are read directly.
  cairo_surface_flush(surface);
  const unsigned char* row = cairo_image_surface_get_data(surface) +
                             y * cairo_image_surface_get_stride(surface);
  // The stride counts bytes, so the row is found on a byte pointer, and x then counts 32-bit
  // pixels. The mask drops alpha, the top byte. Nothing checks the point, which has to lie inside
  // the viewport.
  uint32_t pixel = reinterpret_cast<const uint32_t*>(row)[x] & 0xffffffu;
  cairo_surface_destroy(surface);
  return pixel;
}

using ImageLoaderTest = LoaderTest;

// A page shows the images its loader fetched: the <img> and the CSS
// background are painted from what the fetcher served, even on a file:
// page whose files on disk hold other pictures, and a late image shows
// once it is in.
TEST_F(ImageLoaderTest, LayoutPaintsWhatTheFetcherServed) {
  base::ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const std::string base = "file://" + dir.GetPath().value() + "/";
  // Green on disk, red from the fetcher.
  cairo_surface_t* green = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* cr = cairo_create(green);
  cairo_set_source_rgb(cr, 0, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  for (const char* name : {"pic.png", "bg.png"}) {
    ASSERT_EQ(CAIRO_STATUS_SUCCESS,
              cairo_surface_write_to_png(
                  green, dir.GetPath().Append(name).value().c_str()));
  }
  cairo_surface_destroy(green);
  FakeResourceFetcher::Fixture held;
  held.body = Png(8, 8);
  held.hold = true;
  fetcher().Serve(base + "pic.png", held);
  fetcher().Serve(base + "bg.png", Png(4, 4));
  fetcher().Serve(base + "page.html",
                  "<body style='margin:0'>"
                  "<img src=pic.png style='display:block;width:40px;height:40px'>"
                  "<div style='width:40px;height:40px;"
                  "background-image:url(bg.png)'></div>",
                  "text/html");
  frame().Loader().StartNavigation(GURL(base + "page.html"));
  RunUntilIdle();
  LocalFrameView& view = *frame().View();
  // With no margin the img covers y from 0 to 40 and the div from 40 to 80, so (20, 20) tests the
  // img and (20, 60) the background. The img is still held, so the white page shows.
  EXPECT_EQ(0xffffffu, PaintedPixel(view, 20, 20));
  // The background is fetched once layout asks for it.
  ASSERT_TRUE(RunUntil([&] { return Loader() && Loader()->GetImageLoader().ImageForURL(GURL(base + "bg.png")); }));
  // The decoded image has to mark the layout stale, or the frame would not know that there is
  // something new to show.
  EXPECT_TRUE(view.NeedsLayout());
  EXPECT_EQ(0xff0000u, PaintedPixel(view, 20, 60));
  ASSERT_TRUE(fetcher().Release(base + "pic.png"));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_TRUE(view.NeedsLayout());
  EXPECT_EQ(0xff0000u, PaintedPixel(view, 20, 20));
  EXPECT_EQ(0xff0000u, PaintedPixel(view, 20, 60));
  // One request each, though the frame has been painted four times by now.
  EXPECT_EQ(1u, fetcher().RequestCount(base + "pic.png"));
  EXPECT_EQ(1u, fetcher().RequestCount(base + "bg.png"));
}

// A gradient is painted, not fetched: neither the shorthand nor
// background-image asks the fetcher for anything, and the page paints.
TEST_F(ImageLoaderTest, GradientBackgroundsAreNeverFetched) {
  // Both stops of each gradient have the same colour, so one pixel can stand for the whole box.
  // The p rule matches no element, so its url(x.png) must not be fetched either.
  fetcher().Serve("https://example.test/page.html",
                  "<body style='margin:0'><div style='height:40px;background:"
                  "linear-gradient(red, red)'></div><div style='height:40px;"
                  "background-image:radial-gradient(circle, blue, blue)'>"
                  "</div><style>p{background:url(x.png),"
                  "linear-gradient(red,blue)}</style>",
                  "text/html");
  frame().Loader().StartNavigation(GURL("https://example.test/page.html"));
  ASSERT_TRUE(RunUntilLoaded());
  LocalFrameView& view = *frame().View();
  EXPECT_EQ(0xff0000u, PaintedPixel(view, 20, 20));
  EXPECT_EQ(0x0000ffu, PaintedPixel(view, 20, 60));
  RunUntilIdle();
  EXPECT_EQ(std::vector<std::string>{"document https://example.test/page.html"},
            fetcher().requests());
}

TEST_F(ImageLoaderTest, ImagesLoadDecodeAndReportTheirState) {
  FakeResourceFetcher::Fixture held;
  // Both images are held so that the inline script runs before either arrives; releasing notes.txt
  // first then fixes the order of the events.
  held.body = Png(4, 3);
  held.hold = true;
  fetcher().Serve(Url("a.png"), held);
  FakeResourceFetcher::Fixture text;
  // Arrives without a network error and labelled as a PNG, so it is the decoding that fails, not
  // the fetch.
  text.body = "not an image";
  text.mime_type = "image/png";
  text.hold = true;
  fetcher().Serve(Url("notes.txt"), text);
  Open(Page(R"HTML(<body>
    <img id=a src=a.png onload="L('a load ' + this.naturalWidth + 'x' + this.naturalHeight + ' ' + this.complete)">
    <img id=text src=notes.txt onerror="L('text error ' + this.naturalWidth + ' ' + this.complete)">
    <img id=none>
    <script>
      const a = document.getElementById('a');
      L('while loading ' + a.complete + ' ' + a.naturalWidth);
      L('without src ' + document.getElementById('none').complete);
      a.decode().then(() => L('decoded a'));
      document.getElementById('text').decode().catch((e) => L('text decode ' + e.name));
    </script>)HTML"));
  ASSERT_TRUE(fetcher().Release(Url("notes.txt")));
  RunUntilIdle();
  ASSERT_TRUE(fetcher().Release(Url("a.png")));
  ASSERT_TRUE(RunUntilLoaded());
  // An img without src counts as complete from the start. An element's event comes before its
  // decode() promise settles, and the document's own load waits for both images.
  EXPECT_EQ(
      "while loading false 0 without src true readystate:interactive "
      "DOMContentLoaded text error 0 true text decode EncodingError "
      "a load 4x3 true decoded a readystate:complete load pageshow",
      Log())
      << Console();
  // Layout's side: the decoded pixels, by element and by URL.
  auto* a = static_cast<HTMLImageElement*>(frame().GetDocument()->getElementById("a"));
  ImageResourceContent* image = a->CachedImage();
  ASSERT_TRUE(image);
  // The same object, not an equal copy: the element and the cache share it.
  EXPECT_EQ(image, Loader()->GetImageLoader().ImageForURL(GURL(Url("a.png"))));
  ASSERT_EQ(4, cairo_image_surface_get_width(image->surface()));
  ASSERT_EQ(3, cairo_image_surface_get_height(image->surface()));
  uint32_t pixel = *reinterpret_cast<const uint32_t*>(
      cairo_image_surface_get_data(image->surface()));
  EXPECT_EQ(0xFFFF0000u, pixel);
}

TEST_F(ImageLoaderTest, ChangingSourceAndDetachedImages) {
  FakeResourceFetcher::Fixture slow;
  // One pixel wide against two for b.png, so the width in the log tells which file a load event
  // belongs to.
  slow.body = Png(1, 1);
  slow.hold = true;
  fetcher().Serve(Url("slow.png"), slow);
  fetcher().Serve(Url("b.png"), Png(2, 2));
  Open(Page("<body>"));
  ASSERT_TRUE(RunUntilLoaded());
  Run(R"JS(
    // Not in the document: it loads all the same.
    const img = document.createElement('img');
    img.onload = () => L('load ' + img.naturalWidth);
    img.onerror = () => L('error');
    img.src = 'slow.png';
    img.decode().catch((e) => L('first decode ' + e.name));
    // A new source drops the old request: only the new one's events come.
    img.src = 'b.png';
    img.decode().then(() => L('second decode'));
    window.img = img;
  )JS");
  RunUntil([&] { return Log().find("second decode") != std::string::npos; });
  // Answered after the new source has finished. The late result must add nothing to the log,
  // neither a load 1 nor an error.
  fetcher().Release(Url("slow.png"));
  RunUntilIdle();
  EXPECT_EQ(
      "readystate:interactive DOMContentLoaded readystate:complete load "
      "pageshow first decode EncodingError load 2 second decode",
      Log());
  // A known image is there at once; its event still comes later.
  EXPECT_EQ("true 2", Run("const again = document.createElement('img'); "
                          "again.src = 'b.png'; again.complete + ' ' + again.naturalWidth"));
  EXPECT_EQ(1u, fetcher().RequestCount(Url("b.png")));
  // Losing its source leaves the element complete with size 0 at once, within the same script.
  EXPECT_EQ("true 0", Run("img.removeAttribute('src'); img.complete + ' ' + img.naturalWidth"));
}

TEST_F(ImageLoaderTest, ASourceChangedWithoutEndFetchesWhatIsShown) {
  fetcher().ServeGenerated([](const GURL& url) -> std::optional<FakeResourceFetcher::Fixture> {
    FakeResourceFetcher::Fixture fixture;
    // The width gives the number away: /9999.png is 9999 % 50 + 1 = 50 wide, while 0.png to
    // 15.png, which can fill the slots at once, are 1 to 16 wide. Among those fetched, load 50 can
    // then come only from the last source.
    fixture.body = LoaderTest::Png(std::stoi(url.path().substr(1)) % 50 + 1, 1);
    return fixture;
  });
  Open(Page("<body><img id=i>"));
  ASSERT_TRUE(RunUntilLoaded());
  Run("const i = document.getElementById('i'); i.onload = () => L('load ' + i.naturalWidth);"
      "for (let k = 0; k < 10000; k++) i.src = k + '.png';");
  RunUntil([&] { return Log().find("load 50") != std::string::npos; });
  // Lets a stray fetch or event turn up before counting. The bound below is 18: the page, the 16
  // fetches that fill the slots, and 9999.png.
  RunUntilIdle();
  // Those already under way when the loop began, then the last one only.
  EXPECT_LE(fetcher().requests().size(),
            ImageLoader::kMaxActiveFetches + 2);
  EXPECT_EQ(1u, fetcher().RequestCount(Url("9999.png")));
  EXPECT_EQ("load 50", Log().substr(Log().rfind("load ")));
}

TEST_F(ImageLoaderTest, ImagesThatClaimTooMuchFailWithoutTheMemory) {
  // At four bytes a pixel, 60000 x 60000 needs 14.4 GB. 40000 x 1 needs just 160 KB, so it fails
  // for its width and not its area. 1 x 1 repeats the true size and shows that a rewritten header
  // still decodes.
  fetcher().Serve(Url("huge.png"), PngClaiming(60000, 60000));
  fetcher().Serve(Url("wide.png"), PngClaiming(40000, 1));
  fetcher().Serve(Url("fine.png"), PngClaiming(1, 1));
  // Taken before the page opens, so that the fetches and decoding fall inside the measured time.
  auto start = std::chrono::steady_clock::now();
  Open(Page(R"HTML(<body>
    <img src=huge.png onerror="L('huge error')" onload="L('huge load')">
    <img src=wide.png onerror="L('wide error')" onload="L('wide load')">
    <img src=fine.png onerror="L('fine error')" onload="L('fine load')">)HTML"));
  ASSERT_TRUE(RunUntilLoaded());
  EXPECT_EQ(
      "readystate:interactive DOMContentLoaded huge error wide error fine load "
      "readystate:complete load pageshow",
      Log());
  // Allocating (and clearing) 14 GB would take far longer than this.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(std::string::npos,
            Console().find("could not be decoded: image too large (60000x60000)"))
      << Console();
}

TEST_F(ImageLoaderTest, TenThousandImages) {
  const std::string png = Png(1, 1);
  // The bytes are captured by reference, so png has to outlive the loads that ask for it.
  fetcher().ServeGenerated([&png](const GURL& url) -> std::optional<FakeResourceFetcher::Fixture> {
    FakeResourceFetcher::Fixture fixture;
    fixture.body = png;
    return fixture;
  });
  Open(Page(R"HTML(<body><script>
    let loaded = 0, shared = 0;
    for (let i = 0; i < 10000; i++) {
      const img = document.createElement('img');
      img.onload = () => loaded++;
      img.src = 'img/' + i + '.png';
      document.body.appendChild(img);
      const same = document.createElement('img');
      same.onload = () => shared++;
      same.src = 'same.png';
      document.body.appendChild(same);
    }
    addEventListener('load', () => L('loaded ' + loaded + ' shared ' + shared));
  </script>)HTML"));
  ASSERT_TRUE(RunUntilLoaded(60000));
  // The page's load handler reads both counters, so full counts show that the document's load
  // event waited for 20,000 image events.
  EXPECT_NE(std::string::npos, Log().find("loaded 10000 shared 10000")) << Log();
  // Ten thousand elements name this URL; those that ask while it is queued or loading join its
  // entry, and later ones find it done.
  EXPECT_EQ(1u, fetcher().RequestCount(Url("same.png")));
  // The page's own fetch and the images, a few at a time.
  EXPECT_LE(fetcher().max_active_loads(),
            static_cast<int>(ImageLoader::kMaxActiveFetches) + 1);
}

}  // namespace
}  // namespace blink
