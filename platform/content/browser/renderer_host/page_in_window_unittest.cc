// A page in a real window: its renderer is a real renderer process, the
// window is on the test's X server, and the user's clicks, keys and wheel
// come through the server (XTest) as a person's would.

#include <cairo.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/utf_string_conversions.h"
#include "blink/renderer/core/frame/frame_client.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/web_frame_widget.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "content/browser/renderer_host/page_view.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/renderer_test_util.h"
#include "gin/public/isolate_holder.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "net/base/filename_util.h"
#include "ui/base/x/test_support/x11_probe.h"
#include "ui/views/test_support/views_test_util.h"
#include "ui/views/widget/desktop_window_tree_host_linux.h"
#include "ui/views/widget/widget.h"
#include "ui/views/widget/widget_delegate.h"
#include "uv.h"

namespace content {
namespace {

// The reference painting and the window share this size, so both pixel vectors hold 320 * 200 =
// 64000 entries and can be compared index by index.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A button, a field and a list, each telling the page's title what
// happened to it; colours and text for the eye.
const char kPage[] =
    "<!DOCTYPE html><html><head><title>start</title><style>"
    "body{margin:0;font:14px sans-serif;background:rgb(240,240,255)}"
    "#go{position:absolute;left:10px;top:10px;width:100px;height:30px}"
    "#lamp{position:absolute;left:130px;top:10px;width:30px;height:30px;"
    "background:rgb(255,0,0);border:2px solid rgb(0,0,0)}"
    "#field{position:absolute;left:10px;top:55px;width:150px;height:24px}"
    "#list{position:absolute;left:10px;top:95px;width:150px;height:80px;"
    "overflow:auto;border:1px solid rgb(0,0,128)}"
    "#row{position:absolute;left:180px;top:10px;display:flex;width:120px}"
    "#row div{flex:1;height:40px;margin:2px}"
    "</style></head><body>"
    "<button id=go onclick=\"document.title = 'clicked';"
    " document.getElementById('lamp').style.background = 'rgb(0,160,0)'\">"
    "Press me</button><div id=lamp></div>"
    "<input id=field onfocus=\"document.title = 'focused'\""
    " oninput=\"document.title = 'typed:' + this.value\">"
    "<div id=list onscroll=\"document.title = 'scrolled:' + this.scrollTop\">"
    "<div style='height:80px;background:rgb(0,0,255)'></div>"
    "<div style='height:80px;background:rgb(255,255,0)'></div></div>"
    "<div id=row><div style='background:rgb(255,128,0)'></div>"
    "<div style='background:rgb(0,128,128)'></div>"
    "<div style='background:rgb(128,0,128)'></div></div>"
    "</body></html>";

// Points in page coordinates that fall inside the elements kPage places. The button spans x 10 to
// 110 and y 10 to 40, so its middle is (60, 25). Moving an element in the CSS means moving its
// point here.
constexpr int kButtonX = 60, kButtonY = 25;
constexpr int kFieldX = 80, kFieldY = 67;
constexpr int kListX = 80, kListY = 130;

// The engine's own painting of the page, made in this process.
std::vector<uint32_t> RenderHere() {
  // The loop is declared outside the inner block because the isolate holder uses it: the holder
  // must be destroyed before the loop is closed.
  uv_loop_t loop;
  uv_loop_init(&loop);
  std::vector<uint32_t> pixels;
  {
    gin::IsolateHolder holder(gin::V8Test::platform(), &loop);
    v8::Isolate* isolate = holder.isolate();
    {
      v8::Locker locker(isolate);
      v8::Isolate::Scope isolate_scope(isolate);
      v8::HandleScope handle_scope(isolate);
      blink::FrameClient client;
      auto frame = std::make_unique<blink::LocalFrame>(isolate, &client);
      frame->LoadHTMLString(kPage, GURL("file:///page.html"));
      blink::WebFrameWidget widget(*frame);
      // At scale 1 a CSS pixel is one surface pixel, so the positions in kPage are also pixel
      // positions in the result.
      widget.Resize(kWidth, kHeight, 1.0f);
      widget.BeginMainFrame(0);
      cairo_surface_t* surface =
          cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
      cairo_t* cr = cairo_create(surface);
      widget.Paint(cr);
      cairo_destroy(cr);
      // Cairo requires a flush before the surface's memory is read directly.
      cairo_surface_flush(surface);
      const uint8_t* data = cairo_image_surface_get_data(surface);
      const int stride = cairo_image_surface_get_stride(surface);
      // Rows are addressed by the stride, which cairo may make larger than width * 4. The mask
      // drops the alpha byte, leaving 0xRRGGBB to compare with what the probe reads from the
      // window.
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
          pixels.push_back(
              *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) &
              0xffffff);
      }
      cairo_surface_destroy(surface);
      frame.reset();
      // The per-isolate data has to go while the isolate still exists; the holder ends it at the
      // close of the outer block.
      blink::V8PerIsolateData::Dispose(isolate);
    }
  }
  // One turn without blocking lets pending close callbacks run, since uv_loop_close refuses a loop
  // that still has open handles.
  uv_run(&loop, UV_RUN_NOWAIT);
  uv_loop_close(&loop);
  return pixels;
}

// Hands an existing view to a widget as its contents. It keeps a plain pointer and owns nothing,
// so the view has to outlive the use of the delegate.
class PageWindowDelegate : public views::WidgetDelegate {
 public:
  explicit PageWindowDelegate(views::View* contents) : contents_(contents) {}
  views::View* GetContentsView() override { return contents_; }

 private:
  views::View* contents_;
};

class PageInWindowTest : public testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test's body, so the tests can rely on the toolkit,
  // the directory and the renderer program being ready.
  void SetUp() override {
    ASSERT_TRUE(views::test::InitializeToolkitForTesting());
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    ASSERT_TRUE(test::UseRealRendererProgram());
  }
  // The program is set through a static function and would outlast the fixture, so an empty path
  // is put back after each test.
  void TearDown() override {
    RenderProcessHost::SetRendererProgramForTesting(base::FilePath());
  }

  // Loads the test page in `page`'s renderer.
  void LoadPage(WebContents* page, test::PageObserver& observer) {
    const base::FilePath file = dir_.GetPath().Append("page.html");
    ASSERT_TRUE(base::WriteFile(file, kPage));
    page->GetController().LoadURL(net::FilePathToFileURL(file));
    // An ASSERT in a helper leaves just the helper; callers therefore wrap LoadPage in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    ASSERT_TRUE(observer.RunUntil("loaded", [&] { return observer.loaded(); }));
  }

  BrowserTaskEnvironment environment_;
  base::ScopedTempDir dir_;
};

TEST_F(PageInWindowTest, AWindowShowsTheRenderersPageAndTakesTheUsersInput) {
  const std::vector<uint32_t> reference = RenderHere();

  std::unique_ptr<WebContents> page = WebContents::Create();
  test::PageObserver observer(page.get());
  ASSERT_NO_FATAL_FAILURE(LoadPage(page.get(), observer));

  auto* view = static_cast<PageView*>(page->GetPageView());
  PageWindowDelegate delegate(view);
  views::Widget widget;
  views::Widget::InitParams params(views::Widget::InitParams::TYPE_WINDOW);
  params.delegate = &delegate;
  // The widget lives on the stack, so it must not delete itself when its window closes.
  params.ownership = views::Widget::InitParams::CLIENT_OWNS_WIDGET;
  params.bounds = gfx::Rect(40, 40, kWidth, kHeight);
  widget.Init(std::move(params));
  widget.Show();
  const ui::test::X11Probe::XID window =
      widget.desktop_window_tree_host()->GetAcceleratedWidget();
  ui::test::X11Probe probe;
  ASSERT_TRUE(probe.valid());

  // What the window shows is what the engine paints for the page.
  std::vector<uint32_t> shown;
  // Stays -1 until a full comparison has run, so "-1 pixels differ" in the failure text means the
  // window was never mapped, got no frame or had another size.
  int differing = -1;
  auto matches = [&] {
    // Sequence 0 means that no frame has arrived since the view was bound; until then the view
    // paints plain white.
    if (!probe.IsMapped(window) || view->shown_sequence() == 0) return false;
    shown = probe.GetPixels(window, gfx::Rect(0, 0, kWidth, kHeight));
    if (shown.size() != reference.size()) return false;
    differing = 0;
    for (size_t i = 0; i < shown.size(); ++i)
      differing += shown[i] != reference[i];
    return differing == 0;
  };
  EXPECT_TRUE(views::test::RunUntil(matches, base::Seconds(20)))
      << differing << " pixels differ";
  if (const char* out = getenv("KESTRUNE_TEST_SCREENSHOT_DIR"))
    probe.SaveScreenshot(window, std::string(out) + "/page-in-window.png");

  // Clicks are given in screen coordinates, and the window's real place is asked for rather than
  // assumed. With the window at (40, 40), the button is clicked at (100, 65).
  const std::optional<gfx::Rect> bounds = probe.GetBounds(window);
  ASSERT_TRUE(bounds);
  // Waits for the title the page's handlers set. On a timeout it records the actual title as a
  // non-fatal failure and yields false through the comma operator.
  auto title_is = [&](const std::u16string& title) {
    return observer.RunUntil(base::UTF16ToUTF8(title),
                             [&] { return page->GetTitle() == title; }) ||
           (ADD_FAILURE() << "the title is " << base::UTF16ToUTF8(page->GetTitle()),
            false);
  };
  probe.Click(bounds->x() + kButtonX, bounds->y() + kButtonY, 1);
  EXPECT_TRUE(title_is(u"clicked"));
  probe.Click(bounds->x() + kFieldX, bounds->y() + kFieldY, 1);
  // The window manager may hold a click back while it focuses the window;
  // keys typed meanwhile would go elsewhere, as a person's would.
  EXPECT_TRUE(title_is(u"focused"));
  // The input handler changes the title while the text grows, so the wait passes over partial
  // values until the whole text is there.
  probe.TypeText("Hi there");
  EXPECT_TRUE(title_is(u"typed:Hi there"));
  // Button 5: the wheel turned one notch towards the user.
  probe.Click(bounds->x() + kListX, bounds->y() + kListY, 5);
  EXPECT_TRUE(title_is(u"scrolled:" +
                       base::NumberToString16(PageView::kPixelsPerWheelNotch)));
  // The changes reach the window too: the lamp went green, the field
  // shows its text, the list shows its yellow half.
  auto changes_shown = [&] {
    // The lamp's inside starts at (132, 12), past its 2 pixel border, so (145, 25) reads its
    // background. In the list, y 150 is 54 pixels below the top of the content area, and the
    // yellow half begins at 80: it shows there once the list has scrolled by at least 26.
    std::optional<SkColor> lamp = probe.GetPixel(window, 145, 25);
    std::optional<SkColor> list = probe.GetPixel(window, kListX, 150);
    if (!lamp || *lamp != SkColorSetRGB(0, 160, 0) || !list ||
        *list != SkColorSetRGB(255, 255, 0))
      return false;
    // Counts pixels whose channels sum to less than 300, an average below 100: black text (0)
    // counts, the page's background (240 + 240 + 255 = 735) does not. The rectangle starts 4
    // pixels right of and 3 below the field's corner to keep off its edge.
    int dark = 0;
    for (uint32_t p : probe.GetPixels(window, gfx::Rect(14, 58, 100, 18)))
      dark += ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff) < 3 * 100;
    return dark > 20;
  };
  // The title can change before the matching frame is on the screen, so the pixels are polled for.
  EXPECT_TRUE(views::test::RunUntil(changes_shown));
  if (const char* out = getenv("KESTRUNE_TEST_SCREENSHOT_DIR"))
    probe.SaveScreenshot(window, std::string(out) + "/page-after-input.png");
  widget.CloseNow();
}

TEST_F(PageInWindowTest, ARendererWhoseFramesTheViewRefusesIsEnded) {
  std::unique_ptr<WebContents> page = WebContents::Create();
  test::PageObserver observer(page.get());
  ASSERT_NO_FATAL_FAILURE(LoadPage(page.get(), observer));
  auto* view = static_cast<PageView*>(page->GetPageView());
  // This test has no window, so the view gets its size by hand: SendSize sends nothing for an
  // empty one, and the renderer would not learn what to paint.
  view->SetBoundsRect(gfx::Rect(0, 0, kWidth, kHeight));
  ASSERT_TRUE(observer.RunUntil("a frame",
                                [&] { return view->shown_sequence() > 0; }));
  // As if the renderer had sent a frame in a buffer it never gave.
  view->FrameReady(1000, 0, view->shown_sequence() + 1, {});
  // Set 1000 is higher than the view's own, so FrameReady does not drop the frame as a late one
  // but goes to BadMessage.
  ASSERT_TRUE(observer.RunUntil("killed", [&] { return page->IsCrashed(); }));
  EXPECT_EQ(base::TERMINATION_STATUS_PROCESS_WAS_KILLED,
            page->GetCrashedStatus());
  EXPECT_FALSE(view->is_bound());
  // A reload gets a new renderer, and the view shows it.
  page->GetController().Reload(NavigationController::ReloadType::NORMAL,
                                false);
  // BadMessage leaves shown_sequence_ at its old value and Bind sets it to 0, so the count alone
  // could still be the dead renderer's; the connection is checked too.
  ASSERT_TRUE(observer.RunUntil("a new frame", [&] {
    return view->is_connected() && view->shown_sequence() > 0;
  }));
}

}  // namespace
}  // namespace content
