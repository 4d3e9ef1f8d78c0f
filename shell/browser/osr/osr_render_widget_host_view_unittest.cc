/*
 * Exercises the offscreen view, the view proxies composed into its frames and the conversion of
 * page mouse events, without a renderer. A fake surface is handed to each view; Present pushes a
 * frame through the surface's observer, and what the view paints comes back through the fixture's
 * OnPaint into a list. The tests then compare that list with the sizes, rates and events the
 * surface recorded. Proxies are tested twice: attached to a view, and alone with recording
 * observers.
 */
#include "shell/browser/osr/osr_render_widget_host_view.h"

#include <string.h>

#include <memory>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "shell/browser/osr/osr_view_proxy.h"
#include "ui/events/event.h"
#include "ui/views/view.h"

namespace kestrune {
namespace {

using Frame = content::RenderWidgetHostView::Frame;

// A page's surface without a renderer: it presents frames of one colour
// and records what it was asked.
class FakeSurface : public content::RenderWidgetHostView {
 public:
  // Holds a single observer: a later call replaces the earlier one without telling it.
  void AddFrameObserver(FrameObserver* observer) override {
    observer_ = observer;
  }
  void RemoveFrameObserver(FrameObserver* observer) override {
    // Only the current observer can clear the slot, so a late removal by a replaced one does not
    // cut off its successor.
    if (observer_ == observer)
      observer_ = nullptr;
  }
  Frame GetCurrentFrame() const override { return frame_; }
  gfx::Size GetViewSize() const override { return size_; }
  void SetViewSize(const gfx::Size& size) override {
    size_ = size;
    sizes.push_back(size);
  }
  void SetFrameRate(int rate) override { rates.push_back(rate); }
  void SetPainting(bool painting) override { paintings.push_back(painting); }
  void ForwardMouseEvent(const blink::WebMouseEvent& event) override {
    mice.push_back(event);
  }
  void ForwardWheelEvent(const blink::WebMouseWheelEvent& event) override {
    wheels.push_back(event);
  }
  void ForwardKeyboardEvent(
      const content::NativeWebKeyboardEvent& event) override {}
  bool IsSurfaceAvailableForCopy() const override { return false; }
  gfx::ImageSkiaRep CopyFromSurface(const gfx::Rect&,
                                    const gfx::Size&) const override {
    return gfx::ImageSkiaRep();
  }

  // Presents a frame of the view's size filled with `argb`.
  void Present(uint32_t argb, const gfx::Rect& damage) {
    // The frame points straight into this buffer, and the next call writes over it. A receiver
    // that kept the pointer instead of a copy would see its old frames change colour, which is
    // what the copying test looks for.
    pixels_.assign(static_cast<size_t>(size_.width()) * size_.height(), argb);
    frame_.pixels = reinterpret_cast<const uint8_t*>(pixels_.data());
    frame_.width = size_.width();
    frame_.height = size_.height();
    // Four bytes a pixel and no padding between rows: 400 bytes for a view 100 wide.
    frame_.stride = size_.width() * 4;
    ++frame_.sequence;
    if (observer_)
      observer_->OnFramePresented(frame_, damage);
  }

  std::vector<gfx::Size> sizes;
  std::vector<int> rates;
  std::vector<bool> paintings;
  std::vector<blink::WebMouseEvent> mice;
  std::vector<blink::WebMouseWheelEvent> wheels;

 private:
  FrameObserver* observer_ = nullptr;
  gfx::Size size_;
  std::vector<uint32_t> pixels_;
  Frame frame_;
};

// Rows are stepped by row_bytes() and not by width times four, since an image may pad its rows.
// The memcpy reads the 32-bit value without casting the byte pointer. The caller must keep x and y
// inside the image.
uint32_t PixelAt(const gfx::ImageSkiaRep& image, int x, int y) {
  uint32_t pixel;
  memcpy(&pixel, image.pixels() + y * image.row_bytes() + x * 4, 4);
  return pixel;
}

struct Paint {
  gfx::Rect damage;
  gfx::ImageSkiaRep frame;
};

class OsrRenderWidgetHostViewTest : public testing::Test {
 protected:
  // The view gets unowned pointers to the fixture and to its surface, so it must not outlive the
  // test body; the tests hold it in a local or a temporary.
  std::unique_ptr<OsrRenderWidgetHostView> MakeView(
      bool painting = true,
      int rate = 60,
      gfx::Size size = gfx::Size(100, 80)) {
    return std::make_unique<OsrRenderWidgetHostView>(
        false, painting, rate,
        base::BindRepeating(&OsrRenderWidgetHostViewTest::OnPaint,
                            base::Unretained(this)),
        &surface_, size);
  }
  // Records the paint before running the hook, so a hook already finds the current paint at the
  // end of the list.
  void OnPaint(const gfx::Rect& damage, const gfx::ImageSkiaRep& frame) {
    paints_.push_back({damage, frame});
    if (on_paint_)
      on_paint_();
  }

  // Declared first so that it is built before, and destroyed after, the other members. Work that a
  // view puts off runs only when a test pumps this environment.
  base::test::SingleThreadTaskEnvironment task_environment_;
  FakeSurface surface_;
  std::vector<Paint> paints_;
  std::function<void()> on_paint_;
};

TEST_F(OsrRenderWidgetHostViewTest, FrameRatesAreClampedAndPassedOn) {
  // Rates are held to 1 through 240, and the interval is 1000000 divided by the clamped rate,
  // rounded down: 1000000 / 60 gives 16666, and 241 becomes 240, giving 4166. Zero and negative
  // rates both become 1, which also keeps the division defined.
  const struct {
    int asked;
    int rate;
    int interval;
  } cases[] = {{60, 60, 16666}, {0, 1, 1000000}, {-4, 1, 1000000},
               {240, 240, 4166}, {241, 240, 4166}, {30, 30, 33333}};
  auto view = MakeView();
  for (const auto& c : cases) {
    view->SetFrameRate(c.asked);
    EXPECT_EQ(view->GetFrameRate(), c.rate) << c.asked;
    EXPECT_EQ(view->frame_interval(), c.interval) << c.asked;
    EXPECT_EQ(surface_.rates.back(), c.rate) << c.asked;
  }
  // A view made with too high a rate has it clamped too.
  EXPECT_EQ(MakeView(true, 500)->GetFrameRate(), 240);
}

TEST_F(OsrRenderWidgetHostViewTest, FramesAreCopiedAndDamageIsClipped) {
  auto view = MakeView();
  ASSERT_EQ(surface_.sizes.back(), gfx::Size(100, 80));
  // The damage runs to (140, 120) in a view of 100 by 80, so only the 10 by 10 corner starting at
  // (90, 70) is left after clipping.
  surface_.Present(0xff112233, gfx::Rect(90, 70, 50, 50));
  ASSERT_EQ(paints_.size(), 1u);
  EXPECT_EQ(paints_[0].damage, gfx::Rect(90, 70, 10, 10));
  EXPECT_EQ(PixelAt(paints_[0].frame, 99, 79), 0xff112233u);
  // The next frame does not change what the application kept.
  surface_.Present(0xff445566, gfx::Rect(0, 0, 100, 80));
  // Read after the surface's buffer was refilled, so the old colour can only come from pixels the
  // paint owns.
  EXPECT_EQ(PixelAt(paints_[0].frame, 0, 0), 0xff112233u);
  EXPECT_EQ(PixelAt(paints_[1].frame, 0, 0), 0xff445566u);
  // Invalidating repaints the last frame, whole.
  view->Invalidate();
  ASSERT_EQ(paints_.size(), 3u);
  EXPECT_EQ(paints_[2].damage, gfx::Rect(0, 0, 100, 80));
  EXPECT_EQ(PixelAt(paints_[2].frame, 50, 50), 0xff445566u);
}

TEST_F(OsrRenderWidgetHostViewTest, NoFramesWhilePaintingIsOff) {
  auto view = MakeView(/*painting=*/false);
  EXPECT_FALSE(view->IsPainting());
  EXPECT_EQ(surface_.paintings.back(), false);
  // Nothing painted yet: an invalidation has nothing to show.
  view->Invalidate();
  // Presented while painting is off: the frame must neither reach the callback now nor turn up
  // later, as the count of one paint below checks.
  surface_.Present(0xff000000, gfx::Rect(0, 0, 100, 80));
  EXPECT_TRUE(paints_.empty());
  view->SetPainting(true);
  EXPECT_EQ(surface_.paintings.back(), true);
  // Small damage still comes with a usable frame; the pixel checked lies within the 5 by 5 damage.
  surface_.Present(0xff0000ff, gfx::Rect(0, 0, 5, 5));
  ASSERT_EQ(paints_.size(), 1u);
  EXPECT_EQ(PixelAt(paints_[0].frame, 1, 1), 0xff0000ffu);
}

TEST_F(OsrRenderWidgetHostViewTest, ResizesFromThePaintHandlerWaitForItsEnd) {
  auto view = MakeView();
  // Making the view already sent the surface one size, so the test counts from here and not from
  // zero.
  const size_t sizes_before = surface_.sizes.size();
  // Two sizes are asked for inside one paint to show that they collapse into one resize. The
  // surface must see neither of them before the handler returns, because the frame being handed
  // over still has the old size.
  on_paint_ = [&] {
    view->SetSize(gfx::Size(200, 100));
    view->SetSize(gfx::Size(300, 150));
    // Not while the frame is being handed over.
    EXPECT_EQ(surface_.sizes.size(), sizes_before);
  };
  surface_.Present(0xff000000, gfx::Rect(0, 0, 100, 80));
  // The hook holds the old size count and asks for new sizes itself, so it must not run again for
  // a paint that follows the resize.
  on_paint_ = nullptr;
  EXPECT_EQ(surface_.sizes.size(), sizes_before);
  // The put-off resize is still waiting after Present has returned, as the check above shows; it
  // goes through once the pending tasks run.
  task_environment_.RunUntilIdle();
  // Once, at the last size asked for.
  ASSERT_EQ(surface_.sizes.size(), sizes_before + 1);
  EXPECT_EQ(surface_.sizes.back(), gfx::Size(300, 150));
  EXPECT_EQ(view->GetPixelSize(), gfx::Size(300, 150));
  // Outside a paint a size applies at once.
  view->SetSize(gfx::Size(50, 40));
  EXPECT_EQ(surface_.sizes.back(), gfx::Size(50, 40));
}

// A views view that records the mouse events it gets.
class RecordingView : public views::View {
 public:
  bool OnMousePressed(const ui::MouseEvent& event) override {
    events.push_back({event.type(), event.location(), event.flags()});
    return true;
  }
  void OnMouseMoved(const ui::MouseEvent& event) override {
    events.push_back({event.type(), event.location(), event.flags()});
  }
  struct Seen {
    ui::EventType type;
    gfx::Point location;
    int flags;
  };
  std::vector<Seen> events;
};

// Makes a solid image at scale 1, so its pixel size equals the size asked for. Cairo has to be
// told when a surface's memory was written directly, hence the mark_dirty call after the loop.
gfx::ImageSkiaRep Filled(int width, int height, uint32_t argb) {
  gfx::ImageSkiaRep image = gfx::ImageSkiaRep::CreateARGB32(width, height, 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      memcpy(image.pixels() + y * image.row_bytes() + x * 4, &argb, 4);
  }
  cairo_surface_mark_dirty(image.surface());
  return image;
}

TEST_F(OsrRenderWidgetHostViewTest, ProxiesAreComposedOverThePage) {
  auto view = MakeView();
  surface_.Present(0xffffffff, gfx::Rect(0, 0, 100, 80));
  RecordingView native;
  auto proxy = std::make_unique<OsrViewProxy>(&native);
  proxy->SetBounds(gfx::Rect(10, 20, 30, 10));
  view->AddViewProxy(proxy.get());
  // Drops the paints caused by the set-up, so the counts below start from the bitmap alone.
  paints_.clear();

  proxy->SetBitmap(Filled(30, 10, 0xff00ff00));
  ASSERT_EQ(paints_.size(), 1u);
  EXPECT_EQ(paints_[0].damage, gfx::Rect(10, 20, 30, 10));
  EXPECT_EQ(PixelAt(paints_[0].frame, 10, 20), 0xff00ff00u);
  // The proxy covers x from 10 to 39 and y from 20 to 29. This is its last pixel; the two checks
  // after it look just past its right and left edges, where the page's white must remain.
  EXPECT_EQ(PixelAt(paints_[0].frame, 39, 29), 0xff00ff00u);
  EXPECT_EQ(PixelAt(paints_[0].frame, 40, 29), 0xffffffffu);
  EXPECT_EQ(PixelAt(paints_[0].frame, 9, 20), 0xffffffffu);

  // A bitmap of another size (drawn at another scale) is dropped: the last
  // good one stays in the frames.
  proxy->SetBitmap(Filled(60, 20, 0xffff0000));
  EXPECT_EQ(paints_.size(), 1u);
  surface_.Present(0xffffffff, gfx::Rect(0, 0, 100, 80));
  EXPECT_EQ(PixelAt(paints_.back().frame, 15, 25), 0xff00ff00u);

  // Input over the proxy goes to its view, in its coordinates; the rest to
  // the page.
  blink::WebMouseEvent press(blink::WebInputEvent::Type::kMouseDown, 0,
                             base::TimeTicks::Now());
  press.button = blink::WebMouseEvent::Button::kRight;
  // Less the proxy's origin this is (2.7, 1.2), which the view should receive as the whole point
  // (2, 1).
  press.SetPositionInWidget(12.7f, 21.2f);
  view->SendMouseEvent(press);
  ASSERT_EQ(native.events.size(), 1u);
  EXPECT_EQ(native.events[0].type, ui::EventType::kMousePressed);
  EXPECT_EQ(native.events[0].location, gfx::Point(2, 1));
  EXPECT_EQ(native.events[0].flags, ui::EF_RIGHT_MOUSE_BUTTON);
  EXPECT_TRUE(surface_.mice.empty());
  press.SetPositionInWidget(60, 60);
  view->SendMouseEvent(press);
  ASSERT_EQ(surface_.mice.size(), 1u);
  EXPECT_EQ(surface_.mice[0].PositionInWidget().x(), 60);

  // The proxy gone: the page alone, repainted whole.
  paints_.clear();
  // The proxy's destructor tells its observer, so the repaint is expected at once, with no new
  // frame from the surface.
  proxy.reset();
  ASSERT_EQ(paints_.size(), 1u);
  EXPECT_EQ(paints_[0].damage, gfx::Rect(0, 0, 100, 80));
  EXPECT_EQ(PixelAt(paints_[0].frame, 15, 25), 0xffffffffu);
}

// Keeps proxy pointers only to compare them; they may dangle by the time a test looks, so they
// must not be dereferenced.
class RecordingObserver : public OsrViewProxyObserver {
 public:
  void OnProxyPainted(const gfx::Rect& bounds) override { painted.push_back(bounds); }
  void OnProxyDestroyed(OsrViewProxy* proxy) override { destroyed.push_back(proxy); }
  std::vector<gfx::Rect> painted;
  std::vector<OsrViewProxy*> destroyed;
};

TEST(OsrViewProxyTest, ObserversHearOfBitmapsAndOfTheProxyGoing) {
  RecordingObserver first;
  RecordingObserver second;
  // A null view is enough here: bitmaps and observers work without one, and OnEvent ignores input
  // when there is none.
  auto proxy = std::make_unique<OsrViewProxy>(nullptr);
  proxy->SetBounds(gfx::Rect(0, 0, 4, 4));
  // Before anyone observes, a bitmap is dropped.
  proxy->SetBitmap(Filled(4, 4, 0xff000000));
  EXPECT_TRUE(proxy->GetBitmap().is_null());
  proxy->SetObserver(&first);
  proxy->SetBitmap(Filled(4, 4, 0xff000000));
  EXPECT_EQ(first.painted, std::vector<gfx::Rect>{gfx::Rect(0, 0, 4, 4)});
  // A second observer: the first hears the proxy is gone for it.
  proxy->SetObserver(&second);
  EXPECT_EQ(first.destroyed, std::vector<OsrViewProxy*>{proxy.get()});
  // Saves the address for the comparison after the proxy is deleted.
  OsrViewProxy* raw = proxy.get();
  proxy.reset();
  EXPECT_EQ(second.destroyed, std::vector<OsrViewProxy*>{raw});
  // The replaced observer was told once, at the replacement, and must not hear of the actual
  // destruction as well.
  EXPECT_EQ(first.destroyed.size(), 1u);
}

TEST(OsrConvertMouseEventTest, PageEventsBecomeViewsEvents) {
  using Type = blink::WebInputEvent::Type;
  using Button = blink::WebMouseEvent::Button;
  // Each row pairs a type with a button, so both mappings are checked together. The last row is a
  // type that is no mouse event, which must give kUnknown and no flags.
  const struct {
    Type type;
    Button button;
    ui::EventType views_type;
    int flags;
  } cases[] = {
      {Type::kMouseDown, Button::kLeft, ui::EventType::kMousePressed,
       ui::EF_LEFT_MOUSE_BUTTON},
      {Type::kMouseUp, Button::kMiddle, ui::EventType::kMouseReleased,
       ui::EF_MIDDLE_MOUSE_BUTTON},
      {Type::kMouseMove, Button::kNoButton, ui::EventType::kMouseMoved, 0},
      {Type::kMouseEnter, Button::kBack, ui::EventType::kMouseEntered,
       ui::EF_BACK_MOUSE_BUTTON},
      {Type::kMouseLeave, Button::kForward, ui::EventType::kMouseExited,
       ui::EF_FORWARD_MOUSE_BUTTON},
      {Type::kMouseWheel, Button::kRight, ui::EventType::kMouseWheel,
       ui::EF_RIGHT_MOUSE_BUTTON},
      {Type::kKeyDown, Button::kNoButton, ui::EventType::kUnknown, 0},
  };
  for (const auto& c : cases) {
    blink::WebMouseEvent event(c.type, 0, base::TimeTicks::Now());
    event.button = c.button;
    event.click_count = 2;
    // Tells rounding down from cutting off the fraction: -1.5 must become -2, where truncation
    // would give -1, and 7.9 becomes 7.
    event.SetPositionInWidget(-1.5f, 7.9f);
    const ui::MouseEvent converted = ConvertToViewsMouseEvent(event);
    EXPECT_EQ(converted.type(), c.views_type);
    EXPECT_EQ(converted.flags(), c.flags);
    EXPECT_EQ(converted.changed_button_flags(), c.flags);
    EXPECT_EQ(converted.location(), gfx::Point(-2, 7));
    EXPECT_EQ(converted.click_count(), 2);
  }
}

}  // namespace
}  // namespace kestrune
