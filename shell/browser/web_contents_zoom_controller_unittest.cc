// Pages in real renderer processes, zoomed through their controllers: the
// levels they set in the zoom map, what their observers hear, and what the
// renderer paints.
#include "shell/browser/web_contents_zoom_controller.h"

#include <cairo.h>
#include <stdlib.h>
#include <string.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/files/scoped_temp_dir.h"
#include "content/public/browser/host_zoom_map.h"
#include "content/public/browser/navigation_controller.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/public/browser/web_contents_delegate.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/page_view_test_util.h"
#include "content/test_support/renderer_test_util.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "net/base/filename_util.h"
#include "shell/browser/kestrune_web_contents_utility_handler_impl.h"
#include "shell/common/api/api.mojom.h"
#include "ui/events/event.h"
#include "ui/events/event_constants.h"
#include "ui/gfx/geometry/rect.h"
#include "ui/views/view.h"

namespace kestrune {
namespace {

using content::HostZoomMap;
using content::test::PageObserver;
using Mode = WebContentsZoomController::ZoomMode;

constexpr char kPage[] =
    "<!DOCTYPE html><body style=\"margin:0\">"
    "<div style=\"width:100px;height:50px;background:#f00\"></div>"
    "<p style=\"margin:0\">Some text under the box</p>";

class ZoomRecorder : public WebContentsZoomController::Observer {
 public:
  explicit ZoomRecorder(WebContentsZoomController* controller)
      : controller_(controller) {
    controller_->AddObserver(this);
  }
  ~ZoomRecorder() override {
    if (controller_) controller_->RemoveObserver(this);
  }
  void OnZoomChanged(
      const WebContentsZoomController::ZoomChangedEventData& data) override {
    char line[96];
    snprintf(line, sizeof line, "%.3f->%.3f%s mode %d", data.old_zoom_level,
             data.new_zoom_level, data.temporary ? " temporary" : "",
             static_cast<int>(data.zoom_mode));
    changes.push_back(line);
  }
  void OnZoomControllerDestroyed(WebContentsZoomController*) override {
    controller_ = nullptr;
  }
  std::vector<std::string> changes;

 private:
  WebContentsZoomController* controller_;
};

class WebContentsZoomControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    ASSERT_TRUE(content::test::UseRealRendererProgram());
    ASSERT_TRUE(base::WriteFile(dir_.GetPath().Append("a.html"), kPage));
    ASSERT_TRUE(base::WriteFile(dir_.GetPath().Append("b.html"), kPage));
  }
  void TearDown() override {
    content::RenderProcessHost::SetRendererProgramForTesting(base::FilePath());
    HostZoomMap::ResetDefaultForTesting();
  }

  GURL Url(const char* name) const {
    return net::FilePathToFileURL(dir_.GetPath().Append(name));
  }

  struct Page {
    std::unique_ptr<content::WebContents> contents;
    std::unique_ptr<PageObserver> observer;
    WebContentsZoomController* zoom = nullptr;
    views::View* view = nullptr;
    content::test::ShownFrame shown() const {
      return content::test::GetShownFrame(contents.get());
    }
    double zoom_factor() const {
      return content::test::GetShownZoomFactor(contents.get());
    }
  };

  // A page shown in a view of 400x200 pixels, loaded from `url`.
  void Open(Page* page, const GURL& url, double default_factor = 0.001) {
    page->contents = content::WebContents::Create();
    page->observer = std::make_unique<PageObserver>(page->contents.get());
    page->zoom = WebContentsZoomController::GetOrCreate(page->contents.get());
    page->zoom->SetDefaultZoomFactor(default_factor);
    page->view = page->contents->GetPageView();
    page->view->SetBoundsRect(gfx::Rect(0, 0, 400, 200));
    Load(page, url);
  }

  void Load(Page* page, const GURL& url) {
    page->observer->Clear();
    page->contents->GetController().LoadURL(url);
    ASSERT_TRUE(page->observer->RunUntil(
        "loaded", [&] { return page->observer->loaded(); }));
  }

  // Whether the renderer's latest frame is red at (x, y).
  bool RedAt(Page* page, int x, int y) {
    const content::test::ShownFrame frame = page->shown();
    if (!frame.pixels || x >= frame.width || y >= frame.height) return false;
    uint32_t p;
    memcpy(&p, frame.pixels + y * frame.stride + x * 4, 4);
    return ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 50;
  }

  // Writes what the page shows to a PNG, for a person to look at.
  void SaveShown(Page* page, const char* name) {
    const char* dir = getenv("KESTRUNE_TEST_SCREENSHOT_DIR");
    const content::test::ShownFrame frame = page->shown();
    if (!dir || !frame.pixels) return;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<uint8_t*>(frame.pixels), CAIRO_FORMAT_ARGB32, frame.width,
        frame.height, frame.stride);
    cairo_surface_write_to_png(surface,
                               (std::string(dir) + "/" + name).c_str());
    cairo_surface_destroy(surface);
  }

  // Waits until the page shows a frame in which (x, y) is red or not.
  bool ShowsRedAt(Page* page, int x, int y, bool red) {
    return page->observer->RunUntil("a frame with the zoom", [&] {
      return page->shown().sequence > 0 && RedAt(page, x, y) == red;
    });
  }

  content::BrowserTaskEnvironment environment_;
  base::ScopedTempDir dir_;
};

TEST_F(WebContentsZoomControllerTest, AHostsLevelZoomsEveryPageOfTheHost) {
  Page first, second, other;
  ASSERT_NO_FATAL_FAILURE(Open(&first, Url("a.html")));
  ASSERT_NO_FATAL_FAILURE(Open(&second, Url("a.html")));
  ASSERT_NO_FATAL_FAILURE(Open(&other, Url("b.html")));
  ASSERT_TRUE(ShowsRedAt(&first, 90, 20, true));
  ASSERT_TRUE(ShowsRedAt(&first, 150, 20, false));

  ZoomRecorder recorder(first.zoom);
  ASSERT_TRUE(first.zoom->SetZoomLevel(
      HostZoomMap::ZoomFactorToZoomLevel(2.0)));
  EXPECT_EQ(std::vector<std::string>{"0.000->3.802 mode 0"}, recorder.changes);
  EXPECT_NEAR(3.802, first.zoom->GetZoomLevel(), 0.001);
  EXPECT_NEAR(3.802, second.zoom->GetZoomLevel(), 0.001);
  EXPECT_NEAR(0, other.zoom->GetZoomLevel(), 0.001);
  EXPECT_NEAR(2.0, second.zoom_factor(), 0.001);
  EXPECT_NEAR(1.0, other.zoom_factor(), 0.001);
  // Both pages of the host are drawn twice as large; the other is not.
  EXPECT_TRUE(ShowsRedAt(&first, 150, 20, true));
  EXPECT_TRUE(ShowsRedAt(&second, 150, 80, true));
  EXPECT_TRUE(ShowsRedAt(&other, 150, 20, false));
  SaveShown(&first, "zoomed-page.png");
  SaveShown(&other, "unzoomed-page.png");

  // However small the level, the page is drawn at a quarter of its size at
  // least.
  ASSERT_TRUE(first.zoom->SetZoomLevel(HostZoomMap::ZoomFactorToZoomLevel(0.01)));
  EXPECT_TRUE(ShowsRedAt(&first, 30, 5, false));
  EXPECT_TRUE(ShowsRedAt(&first, 20, 5, true));
  ASSERT_TRUE(first.zoom->SetZoomLevel(HostZoomMap::ZoomFactorToZoomLevel(2.0)));

  // A page that comes to the host later gets its level too.
  ASSERT_NO_FATAL_FAILURE(Load(&other, Url("a.html")));
  EXPECT_NEAR(3.802, other.zoom->GetZoomLevel(), 0.001);
  EXPECT_TRUE(ShowsRedAt(&other, 150, 20, true));
}

TEST_F(WebContentsZoomControllerTest, ModesDecideWhereALevelGoes) {
  struct Case {
    Mode mode;
    bool accepted;
    // What the page's own level, the host's level in the map and the other
    // page of the host show afterwards.
    double page_level;
    bool host_level_set;
    double neighbour_level;
    double view_factor;
    std::vector<std::string> changes;
  } cases[] = {
      {Mode::kDefault, true, 1.0, true, 1.0, 1.2, {"0.000->1.000 mode 0"}},
      // Only this page, for now, and nothing kept: the map's update and the
      // temporary change are both told.
      {Mode::kIsolated, true, 1.0, false, 0.0, 1.2,
       {"0.000->1.000 mode 1", "0.000->1.000 temporary mode 1"}},
      // Stored and told; the page does not rescale.
      {Mode::kManual, true, 1.0, false, 0.0, 1.0,
       {"0.000->1.000 temporary mode 2"}},
      {Mode::kDisabled, false, 0.0, false, 0.0, 1.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    HostZoomMap::ResetDefaultForTesting();
    Page page, neighbour;
    ASSERT_NO_FATAL_FAILURE(Open(&page, Url("a.html")));
    ASSERT_NO_FATAL_FAILURE(Open(&neighbour, Url("a.html")));
    page.zoom->SetZoomMode(c.mode);
    ZoomRecorder recorder(page.zoom);
    EXPECT_EQ(c.accepted, page.zoom->SetZoomLevel(1.0));
    EXPECT_NEAR(c.page_level, page.zoom->GetZoomLevel(), 0.001);
    EXPECT_EQ(c.host_level_set, HostZoomMap::GetDefault()->HasZoomLevel(
                                    "file", HostZoomMap::GetHostOrSpec(
                                                Url("a.html"))));
    EXPECT_NEAR(c.neighbour_level, neighbour.zoom->GetZoomLevel(), 0.001);
    EXPECT_NEAR(c.view_factor, page.zoom_factor(), 0.001);
    EXPECT_EQ(c.changes, recorder.changes);
    // Setting the same level again in manual mode tells nobody.
    if (c.mode == Mode::kManual) {
      recorder.changes.clear();
      EXPECT_TRUE(page.zoom->SetZoomLevel(1.0005));
      EXPECT_TRUE(recorder.changes.empty());
    }
    // A navigation to another document ends the isolated and the manual
    // mode; a disabled page stays at the default level.
    ASSERT_NO_FATAL_FAILURE(Load(&page, Url("b.html")));
    if (c.mode == Mode::kDisabled) {
      EXPECT_EQ(Mode::kDisabled, page.zoom->zoom_mode());
      EXPECT_FALSE(page.zoom->SetZoomLevel(2.0));
      EXPECT_NEAR(1.0, page.zoom_factor(), 0.001);
    } else {
      EXPECT_EQ(Mode::kDefault, page.zoom->zoom_mode());
      EXPECT_FALSE(page.zoom->UsesTemporaryZoomLevel());
    }
  }
}

TEST_F(WebContentsZoomControllerTest, TheDefaultFactorYieldsToAHostsOwnLevel) {
  Page zoomed;
  ASSERT_NO_FATAL_FAILURE(Open(&zoomed, Url("a.html"), /*default_factor=*/2.0));
  EXPECT_NEAR(std::log(2.0) / std::log(1.2), zoomed.zoom->GetZoomLevel(),
              0.001);
  EXPECT_TRUE(ShowsRedAt(&zoomed, 150, 20, true));

  // b.html has a level of its own: it wins over the default factor.
  HostZoomMap::GetDefault()->SetZoomLevelForHost(
      HostZoomMap::GetHostOrSpec(Url("b.html")), -1.0);
  ASSERT_NO_FATAL_FAILURE(Load(&zoomed, Url("b.html")));
  EXPECT_NEAR(-1.0, zoomed.zoom->GetZoomLevel(), 0.001);
  EXPECT_TRUE(ShowsRedAt(&zoomed, 90, 20, false));
  EXPECT_TRUE(ShowsRedAt(&zoomed, 70, 20, true));
}

TEST_F(WebContentsZoomControllerTest, APageWithoutALiveRendererCannotZoom) {
  std::unique_ptr<content::WebContents> blank = content::WebContents::Create();
  WebContentsZoomController* zoom =
      WebContentsZoomController::GetOrCreate(blank.get());
  EXPECT_EQ(zoom, WebContentsZoomController::GetOrCreate(blank.get()));
  ZoomRecorder recorder(zoom);
  EXPECT_FALSE(zoom->SetZoomLevel(2.0));
  EXPECT_NEAR(0, zoom->GetZoomLevel(), 0.001);
  EXPECT_TRUE(recorder.changes.empty());
  EXPECT_TRUE(HostZoomMap::GetDefault()->host_levels().empty());

  // A temporary level belongs to the page's main frame only.
  Page page;
  ASSERT_NO_FATAL_FAILURE(Open(&page, Url("a.html")));
  // Levels that are no numbers are refused, whoever asks (the temporary
  // level also comes from the page's renderer): they could not be stored.
  ZoomRecorder page_recorder(page.zoom);
  for (double level : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    EXPECT_FALSE(page.zoom->SetZoomLevel(level));
    page.zoom->SetTemporaryZoomLevel(level);
    HostZoomMap::GetDefault()->SetZoomLevelForHost("a.test", level);
  }
  EXPECT_FALSE(page.zoom->UsesTemporaryZoomLevel());
  EXPECT_TRUE(HostZoomMap::GetDefault()->host_levels().empty());
  EXPECT_TRUE(page_recorder.changes.empty());
  EXPECT_NEAR(0, page.zoom->GetZoomLevel(), 0.001);

  page.zoom->SetTemporaryZoomLevel(-2.0);
  EXPECT_TRUE(page.zoom->UsesTemporaryZoomLevel());
  EXPECT_NEAR(-2.0, page.zoom->GetZoomLevel(), 0.001);
  EXPECT_TRUE(HostZoomMap::GetDefault()->host_levels().empty());
}

// A page's renderer zooms it for now through the frame's utility
// interface: nothing is kept for the host, and it reads its level back.
TEST_F(WebContentsZoomControllerTest, TheRendererSetsOnlyATemporaryLevel) {
  Page page, neighbour;
  ASSERT_NO_FATAL_FAILURE(Open(&page, Url("a.html")));
  ASSERT_NO_FATAL_FAILURE(Open(&neighbour, Url("a.html")));
  mojo::AssociatedRemote<mojom::KestruneWebContentsUtility> utility;
  KestruneWebContentsUtilityHandlerImpl::Create(
      page.contents->GetPrimaryMainFrame(),
      utility.BindNewEndpointAndPassDedicatedReceiver());

  // What the renderer may send that is no level changes nothing.
  utility->SetTemporaryZoomLevel(std::nan(""));
  utility->SetTemporaryZoomLevel(HUGE_VAL);
  utility->SetTemporaryZoomLevel(2.0);
  std::optional<double> level;
  utility->DoGetZoomLevel(base::BindOnce(
      [](std::optional<double>* out, double answer) { *out = answer; },
      &level));
  ASSERT_TRUE(page.observer->RunUntil("the level", [&] { return level.has_value(); }));
  EXPECT_NEAR(2.0, *level, 0.001);
  EXPECT_TRUE(page.zoom->UsesTemporaryZoomLevel());
  EXPECT_NEAR(1.44, page.zoom_factor(), 0.001);
  EXPECT_TRUE(HostZoomMap::GetDefault()->host_levels().empty());
  EXPECT_NEAR(0, neighbour.zoom->GetZoomLevel(), 0.001);
  EXPECT_TRUE(ShowsRedAt(&page, 130, 20, true));
}

// Ctrl with the wheel asks whoever shows the page to zoom; the page does not
// scroll.
TEST_F(WebContentsZoomControllerTest, CtrlWheelAsksTheDelegateToZoom) {
  struct Recorder : content::WebContentsDelegate {
    void ContentsZoomChange(bool zoom_in) override {
      asked.push_back(zoom_in ? "in" : "out");
    }
    std::vector<std::string> asked;
  } delegate;
  Page page;
  ASSERT_NO_FATAL_FAILURE(Open(&page, Url("a.html")));
  page.contents->SetDelegate(&delegate);
  const int notch = ui::MouseWheelEvent::kWheelDelta;
  page.view->OnMouseWheel(ui::MouseWheelEvent(
      gfx::Vector2d(0, notch), gfx::Point(10, 10), gfx::Point(),
      ui::EF_CONTROL_DOWN));
  page.view->OnMouseWheel(ui::MouseWheelEvent(
      gfx::Vector2d(0, -notch), gfx::Point(10, 10), gfx::Point(),
      ui::EF_CONTROL_DOWN | ui::EF_SHIFT_DOWN));
  // Sideways only, and without Ctrl: nothing to zoom.
  page.view->OnMouseWheel(ui::MouseWheelEvent(
      gfx::Vector2d(notch, 0), gfx::Point(10, 10), gfx::Point(),
      ui::EF_CONTROL_DOWN));
  page.view->OnMouseWheel(ui::MouseWheelEvent(
      gfx::Vector2d(0, notch), gfx::Point(10, 10), gfx::Point(), 0));
  EXPECT_EQ((std::vector<std::string>{"in", "out"}), delegate.asked);
  page.contents->SetDelegate(nullptr);
}

}  // namespace
}  // namespace kestrune
