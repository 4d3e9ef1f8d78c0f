// The page's visual zoom: a touchpad pinch magnifies the painted page
// around its point within the page's limits, input points map into the
// magnified part, the wheel pans it, and visualViewport tells it.
#include "blink/renderer/core/frame/page_scale.h"

#include <cairo.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "blink/public/common/input/web_gesture_event.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/public/common/input/web_mouse_wheel_event.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/web_frame_widget.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "blink/renderer/core/test_support/pixels.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

using Type = WebInputEvent::Type;

constexpr int kWidth = 400, kHeight = 300;
constexpr uint32_t kBlue = 0x0000ff, kWhite = 0xffffff;

// A blue square at (150, 100) to (200, 150) of the layout viewport, on
// a page taller than the window.
constexpr char kPage[] =
    "<body style='margin:0'><div id=square style='position:absolute;"
    "left:150px;top:100px;width:50px;height:50px;background:#00f'></div>"
    "<div id=tall style='height:2000px'></div></body>";

class PageScaleTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    Load(kPage);
    widget_ = std::make_unique<WebFrameWidget>(frame());
    widget_->Resize(kWidth, kHeight, 1.0f);
    web_frame_ = std::make_unique<WebLocalFrame>(&frame());
  }
  void TearDown() override {
    web_frame_.reset();
    widget_.reset();
    PageTest::TearDown();
  }

  void Pinch(float scale, float x, float y) {
    for (Type type : {Type::kGesturePinchBegin, Type::kGesturePinchUpdate,
                      Type::kGesturePinchEnd}) {
      WebGestureEvent event(type, 0, base::TimeTicks::Now());
      event.SetPositionInWidget(x, y);
      if (type == Type::kGesturePinchUpdate) event.scale = scale;
      widget_->HandleInputEvent(event);
    }
  }
  // The widget's pixel at (x, y) as it paints now.
  uint32_t Pixel(int x, int y) {
    widget_->BeginMainFrame(0);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    widget_->Paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const uint32_t pixel = PixelAt(surface, x, y);
    cairo_surface_destroy(surface);
    return pixel;
  }
  std::string Viewport() {
    return Run(
        "[visualViewport.scale, visualViewport.offsetLeft, "
        "visualViewport.offsetTop, visualViewport.width, "
        "visualViewport.height, scrollY].join()");
  }

  std::unique_ptr<WebFrameWidget> widget_;
  std::unique_ptr<WebLocalFrame> web_frame_;
};

TEST_F(PageScaleTest, PinchScalesAroundItsPointWithinTheLimits) {
  // The default limits keep the page unscaled.
  Pinch(2, 200, 150);
  EXPECT_EQ("1,0,0,400,300,0", Viewport());
  EXPECT_EQ(kBlue, Pixel(160, 110));
  EXPECT_EQ(kWhite, Pixel(110, 60));

  web_frame_->SetDefaultPageScaleLimits(1, 3);
  // The layout-viewport point (200, 150) stays under the fingers: the
  // widget shows (100, 75) to (300, 225), twice as big.
  Pinch(2, 200, 150);
  EXPECT_EQ("2,100,75,200,150,0", Viewport());
  EXPECT_EQ(kBlue, Pixel(110, 60));
  EXPECT_EQ(kBlue, Pixel(195, 145));
  EXPECT_EQ(kWhite, Pixel(205, 155));
  EXPECT_EQ(kWhite, Pixel(95, 55));
  // Layout is untouched.
  EXPECT_EQ("400", Run("innerWidth"));

  // Up to the maximum only; down to 1 at the least, at the top left.
  Pinch(10, 200, 150);
  EXPECT_EQ("3", Run("visualViewport.scale"));
  Pinch(0.01f, 200, 150);
  EXPECT_EQ("1,0,0,400,300,0", Viewport());

  // Limits that leave the scale outside bring it in at once; limits that
  // are no numbers are not taken.
  web_frame_->SetDefaultPageScaleLimits(2, 2);
  EXPECT_EQ("2,0,0,200,150,0", Viewport());
  EXPECT_EQ(kBlue, Pixel(310, 210));
  web_frame_->SetDefaultPageScaleLimits(std::nan(""), -1);
  EXPECT_EQ(2, web_frame_->MinimumPageScale());
  EXPECT_EQ(2, web_frame_->MaximumPageScale());
  // A maximum below the minimum is the minimum.
  web_frame_->SetDefaultPageScaleLimits(1.5, 1);
  EXPECT_EQ("1.5", Run("visualViewport.scale"));

  // A new document starts unscaled (the limits stay the page's).
  Load(kPage);
  EXPECT_EQ("1.5", Run("visualViewport.scale"));
  web_frame_->SetDefaultPageScaleLimits(1, 4);
  Load(kPage);
  EXPECT_EQ("1,0,0,400,300,0", Viewport());
}

TEST_F(PageScaleTest, InputLandsOnTheMagnifiedPage) {
  web_frame_->SetDefaultPageScaleLimits(1, 4);
  Pinch(2, 200, 150);
  Run("var pressed = []; addEventListener('mousedown', "
      "(e) => pressed.push(e.target.id || e.target.tagName))");
  // (110, 60) of the widget is (155, 105) of the page: the square.
  for (auto [x, y] : {std::pair{110, 60}, std::pair{90, 40}}) {
    WebMouseEvent press(Type::kMouseDown, 0, base::TimeTicks::Now());
    press.button = WebMouseEvent::Button::kLeft;
    press.click_count = 1;
    press.SetPositionInWidget(x, y);
    widget_->HandleInputEvent(press);
    WebMouseEvent release = press;
    release.SetType(Type::kMouseUp);
    widget_->HandleInputEvent(release);
  }
  EXPECT_EQ("square,tall", Run("pressed.join()"));

  // The wheel pans the visual viewport first (40 pixels of the widget are
  // 20 of the page), then scrolls the document with what is left.
  auto wheel = [&](float delta_y) {
    WebMouseWheelEvent event(Type::kMouseWheel, 0, base::TimeTicks::Now());
    event.SetPositionInWidget(200, 150);
    event.delta_y = delta_y;
    widget_->HandleInputEvent(event);
  };
  wheel(-40);
  EXPECT_EQ("2,100,95,200,150,0", Viewport());
  // The visual viewport reaches the layout viewport's bottom at 150;
  // the other 45 of the 100 scroll the document.
  wheel(-200);
  EXPECT_EQ("2,100,150,200,150,45", Viewport());
}

}  // namespace
}  // namespace blink
