// A page's pixels and input between the renderer's frame producer and the
// browser's page view: over a pipe in one process and to a child process,
// and what the view does with a renderer that sends it nonsense.

#include "content/browser/renderer_host/page_view.h"

#include <cairo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/process/process.h"
#include "blink/public/common/input/web_input_event.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/frame/web_frame_widget.h"
#include "blink/renderer/core/loader/frame_loader.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "content/common/shared_frame_buffer.h"
#include "content/renderer/frame_producer.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "mojo/public/cpp/system/message_pipe.h"
#include "mojo/public/cpp/system/platform_handle.h"
#include "ui/events/event.h"
#include "ui/events/event_constants.h"
#include "ui/views/test_support/views_test_util.h"

namespace content {
namespace {

// The page below lays its parts out absolutely inside this area (the lowest, the list, ends at y =
// 150), so the probe points need no scrolling of the page itself.
constexpr int kWidth = 240;
constexpr int kHeight = 160;

// A button that lights a lamp, a field that lights another once it holds
// "hi", and a list that scrolls from blue to yellow.
const char kPage[] =
    "<!DOCTYPE html><html><head><style>"
    "body{margin:0;font:14px sans-serif}"
    "#go{position:absolute;left:10px;top:10px;width:100px;height:30px}"
    "#lamp{position:absolute;left:130px;top:10px;width:30px;height:30px;"
    "background:rgb(255,0,0)}"
    "#field{position:absolute;left:10px;top:50px;width:100px;height:24px}"
    "#typed{position:absolute;left:130px;top:50px;width:30px;height:24px;"
    "background:rgb(255,0,0)}"
    "#list{position:absolute;left:10px;top:90px;width:100px;height:60px;"
    "overflow:auto}"
    "</style></head><body>"
    "<button id=go onclick=\"document.getElementById('lamp').style.background"
    " = 'rgb(0,128,0)'\">Go</button><div id=lamp></div>"
    "<input id=field oninput=\"if (this.value === 'hi') document"
    ".getElementById('typed').style.background = 'rgb(0,128,0)'\">"
    "<div id=typed></div>"
    "<div id=list><div style='height:60px;background:rgb(0,0,255)'></div>"
    "<div style='height:60px;background:rgb(255,255,0)'></div></div>"
    "</body></html>";

// Where the page's parts are.
constexpr int kButtonX = 60, kButtonY = 25;
// The middle of the lamp, which spans x 130 to 160 and y 10 to 40, well clear of its edges. These
// points must move along with the style rules in kPage.
constexpr int kLampX = 145, kLampY = 25;
constexpr int kFieldX = 60, kFieldY = 62;
constexpr int kTypedX = 145, kTypedY = 62;
// The middle of the list, 30 pixels below its top. Unscrolled it lies on the blue block, and from
// a scroll of 30 pixels on it lies on the yellow one.
constexpr int kListX = 60, kListY = 120;

// Written as 0xRRGGBB with no alpha, to match what PixelOf returns.
constexpr uint32_t kRed = 0xff0000, kGreen = 0x008000, kBlue = 0x0000ff,
                   kYellow = 0xffff00;

// Carries the two descriptor numbers to the child as "widget,host". Its absence is how
// ServesThePage knows that it was not started as a renderer.
const char kChildFdsVariable[] = "KESTRUNE_PAGE_VIEW_TEST_FDS";

// Reads one 32-bit pixel and drops its top byte, so an opaque red 0xffff0000 compares equal to
// kRed. The stride is in bytes, and (x, y) must lie inside the image, since nothing is checked
// here.
uint32_t PixelOf(const uint8_t* data, int stride, int x, int y) {
  return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4) &
         0xffffff;
}

// The engine's own painting of `frame` at the view's size.
std::vector<uint8_t> RenderInProcess(blink::LocalFrame& frame, int* stride) {
  // A second widget on the same frame, used for this one painting and gone before a FrameProducer
  // takes the frame over.
  blink::WebFrameWidget widget(frame);
  widget.Resize(kWidth, kHeight, 1.0f);
  // Brings the page up to date for the new size before it is painted.
  widget.BeginMainFrame(0);
  *stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, kWidth);
  std::vector<uint8_t> pixels(static_cast<size_t>(*stride) * kHeight);
  // Cairo draws straight into the vector's memory, so the vector must neither move nor be resized
  // while the surface exists.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      pixels.data(), CAIRO_FORMAT_ARGB32, kWidth, kHeight, *stride);
  cairo_t* cr = cairo_create(surface);
  widget.Paint(cr);
  // The context and the surface both go before the pixels are handed out, so nothing still refers
  // to the memory the caller gets.
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return pixels;
}

// The second point is deliberately off by (50, 60): a press on the button at (60, 25) carries
// (110, 85) there, which is outside the button, so a view that used the wrong point would fail the
// click tests.
ui::MouseEvent Mouse(ui::EventType type, int x, int y, int flags = 0,
                     int changed = 0, int clicks = 1) {
  return ui::MouseEvent(type, gfx::Point(x, y), gfx::Point(x + 50, y + 60),
                        flags, changed, 0, clicks);
}

// Sends what a real click would: the pointer arrives first, then the press and the release come at
// the same spot. The release still names the left button, as the one that changed.
void ClickView(PageView& view, int x, int y) {
  view.OnMouseMoved(Mouse(ui::EventType::kMouseMoved, x, y));
  view.OnMousePressed(Mouse(ui::EventType::kMousePressed, x, y,
                            ui::EF_LEFT_MOUSE_BUTTON,
                            ui::EF_LEFT_MOUSE_BUTTON));
  view.OnMouseReleased(Mouse(ui::EventType::kMouseReleased, x, y,
                             ui::EF_LEFT_MOUSE_BUTTON,
                             ui::EF_LEFT_MOUSE_BUTTON));
}

// Works for lower-case a to z only, because the key code is counted from 'a': 'h' gives VKEY_A +
// 7. Each letter is a full press and release, and the character travels with both.
void TypeIntoView(PageView& view, const std::string& text) {
  for (char c : text) {
    const auto code = static_cast<ui::KeyboardCode>(ui::VKEY_A + (c - 'a'));
    view.OnKeyPressed(
        ui::KeyEvent(ui::EventType::kKeyPressed, code, 0, char16_t(c)));
    view.OnKeyReleased(
        ui::KeyEvent(ui::EventType::kKeyReleased, code, 0, char16_t(c)));
  }
}

// Holds one view and lets a test attach the real renderer to it in either of two ways. A test that
// uses neither can bind a renderer of its own or make separate views.
class PageViewTest : public blink::PageTest {
 protected:
  // Needs a frame to be shown already, as it reads through the pixel pointer without a check.
  uint32_t ShownPixel(int x, int y) {
    return PixelOf(view_.shown_pixels(), view_.shown_stride(), x, y);
  }
  // Waits for a frame showing `color` at (x, y).
  bool WaitForPixel(int x, int y, uint32_t color) {
    // Looks the pixels up afresh on each turn, since a new frame may be in another buffer. The
    // null test comes first because there is nothing to read before the first frame.
    return views::test::RunUntil([&] {
      return view_.shown_pixels() && ShownPixel(x, y) == color;
    });
  }

  // The renderer in this process, on the test's frame.
  void StartRendererHere() {
    // Two pipes, one each way: the view calls the widget and the producer answers it, while the
    // producer calls the host and the view answers that.
    mojo::PendingRemote<blink::mojom::FrameWidget> widget;
    mojo::PendingRemote<blink::mojom::FrameWidgetHost> host;
    auto widget_receiver = widget.InitWithNewPipeAndPassReceiver();
    // Both receivers are made before their remotes are moved away; a moved-from remote could no
    // longer supply its pipe.
    view_.Bind(std::move(widget), host.InitWithNewPipeAndPassReceiver());
    producer_ = std::make_unique<FrameProducer>(
        frame(), std::move(widget_receiver), std::move(host));
    // The callback reaches through producer_, so it has to be cleared before the producer is
    // reset, as the test below does.
    client().frame_wanted = [this] { producer_->ScheduleFrame(); };
  }

  // The renderer in a child process: this test binary again, running
  // only PageViewChild.ServesThePage with the pipes' ends.
  void StartRendererInChild() {
    mojo::MessagePipe widget_pipe, host_pipe;
    // The numbers are taken before the fork and mean the same in the child, because fork copies
    // the descriptor table.
    const int widget_fd = widget_pipe.handle1.get().value();
    const int host_fd = host_pipe.handle1.get().value();
    // The environment and the arguments are put together before the fork, since allocating memory
    // in the child of a threaded process can deadlock.
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.push_back(*e);
    env_strings.push_back(std::string(kChildFdsVariable) + "=" +
                          std::to_string(widget_fd) + "," +
                          std::to_string(host_fd));
    std::vector<char*> envp;
    // These pointers lead into env_strings, which must not grow or change from here until execve
    // has read them.
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=PageViewChild.ServesThePage";
    // The link names the running binary itself, so the test works wherever it was built or started
    // from.
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, filter.data(), nullptr};
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Only what is safe between fork and exec.
      fcntl(widget_fd, F_SETFD, 0);
      // Clearing the descriptor flags drops close-on-exec, without which execve would close the
      // pipe ends. Done in the child alone, it leaves the parent's descriptors as they were.
      fcntl(host_fd, F_SETFD, 0);
      execve(exe, argv, envp.data());
      // Reached only if execve failed. Using _exit skips the exit handlers copied from the parent,
      // and the status is not zero, so StopChild's result shows the failure.
      _exit(127);
    }
    child_ = pid;
    // The parent gives up its copies of the child's ends. If it kept them, the pipes would stay
    // open after the child died and the view would not notice.
    widget_pipe.handle1.reset();
    host_pipe.handle1.reset();
    view_.Bind(mojo::PendingRemote<blink::mojom::FrameWidget>(
                   std::move(widget_pipe.handle0), 0),
               mojo::PendingReceiver<blink::mojom::FrameWidgetHost>(
                   std::move(host_pipe.handle0)));
  }

  // Closes the pipes and waits for the child's end.
  int StopChild() {
    // Unbinding comes before the wait because the closed pipe is what ends the child's test. The
    // other way round, the wait would run into its time limit.
    view_.Bind({}, {});
    base::Process child(child_);
    int exit_code = -1;
    if (!child.WaitForExitWithTimeout(base::Seconds(30), &exit_code)) {
      // A child that hangs is killed and then waited for again, so it is not left behind as a
      // zombie.
      kill(child_, SIGKILL);
      child.WaitForExit(&exit_code);
    }
    return exit_code;
  }

  // Declared before producer_ and therefore destroyed after it.
  PageView view_;
  std::unique_ptr<FrameProducer> producer_;
  pid_t child_ = -1;
};

// Runs the same steps twice on the same view_, so each pass must leave the view unbound for the
// next one.
TEST_F(PageViewTest, ShowsThePageAndTakesInputInProcessAndFromAChild) {
  for (bool in_child : {false, true}) {
    SCOPED_TRACE(in_child ? "renderer in a child" : "renderer in process");
    // The engine's own rendering of the page, to compare with.
    Load(kPage);
    int reference_stride = 0;
    // Painted in this process even when the renderer will be a child, which loads the same kPage;
    // the pixels should not depend on where they were made.
    const std::vector<uint8_t> reference =
        RenderInProcess(frame(), &reference_stride);
    if (in_child)
      StartRendererInChild();
    else
      StartRendererHere();
    view_.SetBoundsRect(gfx::Rect(0, 0, kWidth, kHeight));
    // The pixel pointer stays null until the first frame arrives, so it serves as the condition.
    ASSERT_TRUE(views::test::RunUntil([&] { return view_.shown_pixels(); }));
    ASSERT_EQ(kWidth, view_.shown_width());
    ASSERT_EQ(kHeight, view_.shown_height());
    // Differences are counted instead of checked one by one, so a bad frame gives a single failure
    // and not up to 240 * 160 = 38400 of them.
    int differing = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (ShownPixel(x, y) != PixelOf(reference.data(), reference_stride, x, y))
          ++differing;
      }
    }
    EXPECT_EQ(0, differing);
    // Establishes the lamp's starting colour, so that the green awaited below can only come from
    // the click.
    EXPECT_EQ(kRed, ShownPixel(kLampX, kLampY));

    ClickView(view_, kButtonX, kButtonY);
    EXPECT_TRUE(WaitForPixel(kLampX, kLampY, kGreen));
    // The click gives the field the focus; without it the keys would not reach the field. Its lamp
    // then lights only if both letters arrive in order.
    ClickView(view_, kFieldX, kFieldY);
    TypeIntoView(view_, "hi");
    EXPECT_TRUE(WaitForPixel(kTypedX, kTypedY, kGreen));
    EXPECT_EQ(kBlue, ShownPixel(kListX, kListY));
    // One notch down: a negative y offset moves the content up and shows what lies below.
    ui::MouseWheelEvent wheel(gfx::Vector2d(0, -ui::MouseWheelEvent::kWheelDelta),
                              gfx::Point(kListX, kListY), gfx::Point(), 0);
    view_.OnMouseWheel(wheel);
    EXPECT_TRUE(WaitForPixel(kListX, kListY, kYellow));
    if (in_child) {
      // The child's exit code carries the outcome of its own expectations, which could not be seen
      // from here otherwise.
      EXPECT_EQ(0, StopChild());
    } else {
      // With the page in this process, scripts can confirm what the pixels only suggest: the exact
      // text, and a scroll of exactly one notch.
      EXPECT_EQ("hi", Run("document.getElementById('field').value"));
      EXPECT_EQ(PageView::kPixelsPerWheelNotch,
                std::stoi(Run("document.getElementById('list').scrollTop")));
      // Taken apart in this order so that the page cannot ask a destroyed producer for a frame.
      client().frame_wanted = nullptr;
      producer_.reset();
      view_.Bind({}, {});
    }
  }
}

// The renderer of the child case above (nothing to do on its own).
class PageViewChild : public blink::PageTest {};

// Serves the page until the parent closes the pipes, then passes or fails like other tests; the
// parent reads the result as the exit code.
TEST_F(PageViewChild, ServesThePage) {
  const char* fds = getenv(kChildFdsVariable);
  if (!fds) GTEST_SKIP() << "runs as the renderer of PageViewTest only";
  int widget_fd = -1, host_fd = -1;
  // Both numbers must parse, in the order in which StartRendererInChild wrote them, or the pipes
  // would be swapped.
  ASSERT_EQ(2, sscanf(fds, "%d,%d", &widget_fd, &host_fd));
  Load(kPage);
  // The producer takes over the inherited descriptors, which must therefore be wrapped once and
  // not closed elsewhere.
  FrameProducer producer(
      frame(),
      mojo::PendingReceiver<blink::mojom::FrameWidget>(
          mojo::ScopedMessagePipeHandle(mojo::MessagePipeHandle(widget_fd))),
      mojo::PendingRemote<blink::mojom::FrameWidgetHost>(
          mojo::ScopedMessagePipeHandle(mojo::MessagePipeHandle(host_fd)), 0));
  client().frame_wanted = [&] { producer.ScheduleFrame(); };
  bool disconnected = false;
  producer.set_disconnect_handler(
      base::BindOnce([](bool* done) { *done = true; }, &disconnected));
  // Pumps the tasks that serve the page. The limit keeps a child from living on if the disconnect
  // is never seen, and it is longer than the 30 seconds StopChild waits.
  EXPECT_TRUE(views::test::RunUntil([&] { return disconnected; },
                                    base::Seconds(60)));
}

// A browser end that keeps every buffer it is given, until told.
class HoardingHost : public blink::mojom::FrameWidgetHost {
 public:
  // Starts afresh with each set, dropping the old mappings. A handle's place in the list is the
  // index that FrameReady and Pixel use.
  void SetBuffers(uint32_t buffer_set, int32_t width, int32_t height,
                  int32_t stride,
                  std::vector<mojo::ScopedHandle> buffers) override {
    set = buffer_set;
    this->stride = stride;
    mapped.clear();
    for (auto& handle : buffers) {
      base::ScopedFD fd;
      mojo::UnwrapPlatformFile(std::move(handle), &fd);
      // Each buffer holds height rows of stride bytes. Entries are tested for null before the test
      // reads pixels through them.
      mapped.push_back(SharedFrameBuffer::MapReadOnly(
          std::move(fd), static_cast<size_t>(stride) * height));
    }
  }
  // Notes the frame but sends no ReturnBuffer, so from the producer's side the buffer stays held
  // until the test returns it itself.
  void FrameReady(uint32_t buffer_set, uint32_t index, uint64_t sequence,
                  std::vector<blink::mojom::DamageRectPtr> damage) override {
    frames.push_back(index);
  }
  uint32_t Pixel(uint32_t index, int x, int y) const {
    return PixelOf(mapped[index]->data(), stride, x, y);
  }

  uint32_t set = 0;
  int stride = 0;
  std::vector<std::unique_ptr<SharedFrameBuffer>> mapped;
  std::vector<uint32_t> frames;
};

// A hidden page's animation frames slow right down, and come at their
// usual pace again as soon as it is shown.
TEST_F(PageViewTest, HiddenPagesGetFewAnimationFrames) {
  Load(kPage);
  HoardingHost host;
  mojo::Receiver<blink::mojom::FrameWidgetHost> host_receiver(&host);
  mojo::Remote<blink::mojom::FrameWidget> widget;
  // No size is ever sent here, so the loop runs without any painting; the test is about the timing
  // of frames alone.
  FrameProducer producer(frame(), widget.BindNewPipeAndPassReceiver(),
                         host_receiver.BindNewPipeAndPassRemote());
  // The page asks for animation frames only (its rAF loop).
  client().frame_wanted = [&] { producer.ScheduleFrame(/*animation=*/true); };
  Run("window.frames_seen = 0; (function tick() { frames_seen++; "
      "requestAnimationFrame(tick); })()");
  // Shows the loop really runs at first; otherwise the low count expected below would prove
  // nothing.
  EXPECT_TRUE(views::test::RunUntil([&] { return Run("frames_seen > 3") == "true"; }));
  frame().Loader().SetPageHidden(true);
  // Lets a frame that was already scheduled at the usual pace go by before the count starts again.
  views::test::RunFor(FrameProducer::kFrameInterval * 2);
  Run("frames_seen = 0");
  // At the usual pace this stretch would bring about 20 ticks, so a count of at most one shows the
  // slowdown clearly.
  views::test::RunFor(FrameProducer::kFrameInterval * 20);
  EXPECT_LE(std::stoi(Run("frames_seen")), 1);
  frame().Loader().SetPageHidden(false);
  // Counting restarts after the page is shown. Three ticks within 15 intervals cannot come from
  // the hidden pace, which gave at most one in 20.
  Run("frames_seen = 0");
  // Well within the hidden interval.
  EXPECT_TRUE(views::test::RunUntil([&] { return Run("frames_seen >= 3") == "true"; },
                                    FrameProducer::kFrameInterval * 15));
}

TEST_F(PageViewTest, TheRendererNeverPaintsABufferTheBrowserHolds) {
  Load(kPage);
  HoardingHost host;
  mojo::Receiver<blink::mojom::FrameWidgetHost> host_receiver(&host);
  mojo::Remote<blink::mojom::FrameWidget> widget;
  FrameProducer producer(frame(), widget.BindNewPipeAndPassReceiver(),
                         host_receiver.BindNewPipeAndPassRemote());
  client().frame_wanted = [&] { producer.ScheduleFrame(); };
  // Before the browser shows it, the page's frames run, unpainted.
  Run("requestAnimationFrame(() => window.ticked = true)");
  EXPECT_TRUE(views::test::RunUntil([&] { return Run("window.ticked") == "true"; }));
  // With no size from the browser there are no buffers to paint into, yet the page's callbacks
  // have run.
  EXPECT_TRUE(host.frames.empty());
  widget->Resize(kWidth, kHeight, 1.0f);
  ASSERT_TRUE(views::test::RunUntil([&] { return host.frames.size() == 1; }));
  // Two buffers make a set, which lets one be painted while the browser shows the other.
  ASSERT_EQ(2u, host.mapped.size());
  ASSERT_TRUE(host.mapped[0] && host.mapped[1]);
  // Each change makes a frame, in the buffer the browser does not hold.
  Run("document.getElementById('lamp').style.background = 'rgb(0,0,255)'");
  ASSERT_TRUE(views::test::RunUntil([&] { return host.frames.size() == 2; }));
  // The first frame went to buffer 0, which the host still has, so the second had to go to buffer
  // 1.
  EXPECT_EQ((std::vector<uint32_t>{0, 1}), host.frames);
  EXPECT_EQ(kRed, host.Pixel(0, kLampX, kLampY));
  EXPECT_EQ(kBlue, host.Pixel(1, kLampX, kLampY));
  // Both held: the next change waits, and neither buffer changes.
  Run("document.getElementById('lamp').style.background = 'rgb(0,128,0)'");
  // Four intervals would be ample for a frame if a buffer were free. The wait has to be a fixed
  // time, since the point is that nothing comes.
  views::test::RunFor(FrameProducer::kFrameInterval * 4);
  EXPECT_EQ(2u, host.frames.size());
  EXPECT_EQ(kRed, host.Pixel(0, kLampX, kLampY));
  EXPECT_EQ(kBlue, host.Pixel(1, kLampX, kLampY));
  // The first one back takes the waiting frame.
  widget->ReturnBuffer(host.set, 0);
  ASSERT_TRUE(views::test::RunUntil([&] { return host.frames.size() == 3; }));
  // Buffer 0 is used again and holds the latest change, green, although that was made while no
  // buffer was free.
  EXPECT_EQ(0u, host.frames[2]);
  EXPECT_EQ(kGreen, host.Pixel(0, kLampX, kLampY));
  // A resize makes a new set, whose first frame comes at once.
  widget->Resize(kWidth / 2, kHeight, 1.0f);
  // Both old buffers are still held at this point, so the frame can come only because the new set
  // does not wait for the old one.
  ASSERT_TRUE(views::test::RunUntil([&] { return host.frames.size() == 4; }));
  EXPECT_EQ(2u, host.set);
  // Half the width is 120 pixels of four bytes, hence rows of 480 bytes. The probe at x = 60 still
  // falls inside the narrower frame.
  EXPECT_EQ(kWidth / 2 * 4, host.stride);
  EXPECT_EQ(kBlue, host.Pixel(host.frames[3], kListX, kListY));
}

// A renderer that sends the view whatever a test wants.
class FakeRenderer : public blink::mojom::FrameWidget {
 public:
  void Resize(int32_t width, int32_t height, float scale) override {
    sizes.push_back(gfx::Size(width, height));
  }
  // Keeps the callback and does not run it, so the view sees a renderer that has received the
  // input but not yet dealt with it.
  void HandleInputEvent(blink::mojom::InputEventPtr event,
                        HandleInputEventCallback callback) override {
    inputs.push_back({event->type, static_cast<int>(event->x)});
    unanswered.push_back(std::move(callback));
  }
  // Answers every input so far as used by the page, or as left by it.
  void AnswerAll(bool handled = true) {
    // The callbacks are swapped out first, so that input arriving while they run is added to the
    // emptied list and not to the one being walked.
    std::vector<HandleInputEventCallback> callbacks;
    callbacks.swap(unanswered);
    for (auto& callback : callbacks) std::move(callback).Run(handled);
  }
  void ReturnBuffer(uint32_t buffer_set, uint32_t index) override {
    returned.push_back(index);
  }
  void SetFrameSchedule(int32_t frames_per_second, bool painting) override {
    schedules.push_back({frames_per_second, painting});
  }
  std::vector<gfx::Size> sizes;
  std::vector<std::pair<int, bool>> schedules;
  std::vector<uint32_t> returned;
  // Type and x of each input event.
  std::vector<std::pair<int, int>> inputs;
  std::vector<HandleInputEventCallback> unanswered;
};

// A fake renderer bound to `view`, with the host end it may send on.
struct BoundRenderer {
  // Connects both directions at once, leaving the test with the raw host end, on which it can send
  // anything in any order.
  explicit BoundRenderer(PageView& view) {
    view.Bind(receiver.BindNewPipeAndPassRemote(),
              host.BindNewPipeAndPassReceiver());
  }
  // Declared before the receiver that points to it, so the pipe closes first and unanswered
  // callbacks are dropped only after that.
  FakeRenderer renderer;
  mojo::Receiver<blink::mojom::FrameWidget> receiver{&renderer};
  mojo::Remote<blink::mojom::FrameWidgetHost> host;
};

// The buffer object is gone when this returns; the duplicated descriptor keeps its memory alive.
base::ScopedFD SealedBuffer(size_t size) {
  return SharedFrameBuffer::Create(size)->Duplicate();
}

// Has the right size but was made without MFD_ALLOW_SEALING, so it cannot be sealed against
// shrinking. That leaves the seals as the one thing wrong with it.
base::ScopedFD UnsealedBuffer(size_t size) {
  base::ScopedFD fd(memfd_create("unsealed", MFD_CLOEXEC));
  EXPECT_EQ(0, ftruncate(fd.get(), static_cast<off_t>(size)));
  return fd;
}

// Keeps the order, which decides the buffer indexes, and moves ownership of each descriptor into
// its handle.
std::vector<mojo::ScopedHandle> Handles(std::vector<base::ScopedFD> fds) {
  std::vector<mojo::ScopedHandle> handles;
  for (auto& fd : fds) handles.push_back(mojo::WrapPlatformFile(std::move(fd)));
  return handles;
}

// Damage covering the whole 10 x 10 frame used by the tests below, so the rectangle gives no
// reason to refuse it.
std::vector<blink::mojom::DamageRectPtr> Everything() {
  std::vector<blink::mojom::DamageRectPtr> damage;
  auto rect = std::make_unique<blink::mojom::DamageRect>();
  rect->width = 10;
  rect->height = 10;
  damage.push_back(std::move(rect));
  return damage;
}

// Each case gets its own view, so one cut-off cannot hide another. A last part sends well-formed
// messages to show that the checks let those through.
TEST_F(PageViewTest, ARendererSendingNonsenseIsCutOff) {
  constexpr size_t kSize = 10 * 40;  // 10 x 10 pixels
  struct Case {
    const char* name;
    std::function<void(blink::mojom::FrameWidgetHost&)> send;
  };
  auto two_good = [] {
    std::vector<base::ScopedFD> fds;
    fds.push_back(SealedBuffer(kSize));
    fds.push_back(SealedBuffer(kSize));
    return Handles(std::move(fds));
  };
  // The numbers miss by little: 11 rows of 40 bytes need 440 where a buffer has 400, and 11 pixels
  // need 44 bytes where a row has 40.
  const Case cases[] = {
      {"a buffer that can shrink under the browser",
       [&](auto& host) {
         std::vector<base::ScopedFD> fds;
         fds.push_back(UnsealedBuffer(kSize));
         host.SetBuffers(1, 10, 10, 40, Handles(std::move(fds)));
       }},
      {"buffers smaller than their rows",
       [&](auto& host) { host.SetBuffers(1, 10, 11, 40, two_good()); }},
      {"rows shorter than the width", 
       [&](auto& host) { host.SetBuffers(1, 11, 10, 40, two_good()); }},
      {"a size beyond any screen",
       [&](auto& host) { host.SetBuffers(1, 1 << 20, 1, 1 << 22, two_good()); }},
      {"no buffers",
       [&](auto& host) { host.SetBuffers(1, 10, 10, 40, {}); }},
      {"a frame in a buffer it was not given",
       [&](auto& host) {
         // Two buffers have the indexes 0 and 1, so 2 is the first one out of range.
         host.SetBuffers(1, 10, 10, 40, two_good());
         host.FrameReady(1, 2, 1, Everything());
       }},
      {"a frame before any buffers",
       [&](auto& host) { host.FrameReady(0, 0, 1, Everything()); }},
      {"a frame in the buffer being shown",
       [&](auto& host) {
         // The first frame is valid and puts buffer 0 on show. Using it again before it is
         // returned would mean painting under the browser's eyes.
         host.SetBuffers(1, 10, 10, 40, two_good());
         host.FrameReady(1, 0, 1, Everything());
         host.FrameReady(1, 0, 2, Everything());
       }},
      {"frames out of order",
       [&](auto& host) {
         // Different buffers are used, so the step back from 5 to 4 is all that is wrong.
         host.SetBuffers(1, 10, 10, 40, two_good());
         host.FrameReady(1, 0, 5, Everything());
         host.FrameReady(1, 1, 4, Everything());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageView view;
    std::string reason;
    view.set_bad_message_callback(base::BindRepeating(
        [](std::string* out, const std::string& why) { *out = why; },
        &reason));
    BoundRenderer bound(view);
    bool cut_off = false;
    // Set before anything is sent, so the closing of the pipe cannot be missed.
    bound.host.set_disconnect_handler(
        base::BindOnce([](bool* out) { *out = true; }, &cut_off));
    c.send(*bound.host.get());
    EXPECT_TRUE(views::test::RunUntil([&] { return cut_off; }));
    // A reason shows that the view itself refused the message, and that the pipe did not just
    // close.
    EXPECT_FALSE(reason.empty());
    EXPECT_FALSE(view.is_bound());
    // Frames taken before the bad message are dropped too: in the last two cases a good one had
    // been sent first.
    EXPECT_EQ(nullptr, view.shown_pixels());
  }

  // What a renderer should send is taken, and each buffer goes back once
  // a newer frame replaces it.
  PageView view;
  bool bad = false;
  view.set_bad_message_callback(base::BindRepeating(
      [](bool* out, const std::string&) { *out = true; }, &bad));
  FakeRenderer renderer;
  mojo::Receiver<blink::mojom::FrameWidget> renderer_receiver(&renderer);
  mojo::Remote<blink::mojom::FrameWidgetHost> host;
  view.Bind(renderer_receiver.BindNewPipeAndPassRemote(),
            host.BindNewPipeAndPassReceiver());
  view.SetBoundsRect(gfx::Rect(0, 0, 10, 10));
  host->SetBuffers(1, 10, 10, 40, two_good());
  // Sequences 1, 2 and 3 use buffers 0, 1 and 0. Reusing 0 is allowed because frame 2 has replaced
  // it by then.
  for (uint64_t sequence = 1; sequence <= 3; ++sequence)
    host->FrameReady(1, static_cast<uint32_t>((sequence - 1) % 2), sequence,
                     Everything());
  // Frame 2 sends back buffer 0 and frame 3 sends back buffer 1. The third use of a buffer is
  // still on show, so no third return is due.
  ASSERT_TRUE(views::test::RunUntil([&] { return renderer.returned.size() == 2; }));
  EXPECT_EQ((std::vector<uint32_t>{0, 1}), renderer.returned);
  EXPECT_EQ(3u, view.shown_sequence());
  EXPECT_FALSE(bad);
  EXPECT_EQ((std::vector<gfx::Size>{gfx::Size(10, 10)}), renderer.sizes);
}

TEST_F(PageViewTest, MouseMovesWaitForARendererThatLagsBehind) {
  using Type = blink::WebInputEvent::Type;
  const int kMove = static_cast<int>(Type::kMouseMove);
  const int kDown = static_cast<int>(Type::kMouseDown);
  BoundRenderer bound(view_);
  FakeRenderer& renderer = bound.renderer;
  // A hundred moves with nothing answered. The x values differ, so the test can tell which move is
  // kept.
  for (int x = 0; x < 100; ++x)
    view_.OnMouseMoved(Mouse(ui::EventType::kMouseMoved, x, 5));
  // A fixed wait and not a condition, because the test must also see that no further moves arrive
  // beyond the limit.
  views::test::RunFor(base::Milliseconds(100));
  ASSERT_EQ(static_cast<size_t>(PageView::kMaxUnansweredInput),
            renderer.inputs.size());
  // A press is never held back; the latest move goes just before it.
  view_.OnMousePressed(Mouse(ui::EventType::kMousePressed, 99, 5,
                             ui::EF_LEFT_MOUSE_BUTTON,
                             ui::EF_LEFT_MOUSE_BUTTON));
  ASSERT_TRUE(views::test::RunUntil([&] {
    // Two more than the limit: the one move that was kept back, and the press.
    return renderer.inputs.size() == PageView::kMaxUnansweredInput + 2u;
  }));
  // With eight moves sent earlier, index 8 is the kept one. Its x of 99 shows that later moves
  // replaced earlier ones instead of queueing.
  EXPECT_EQ(std::make_pair(kMove, 99), renderer.inputs[8]);
  EXPECT_EQ(std::make_pair(kDown, 99), renderer.inputs[9]);
  // Once the renderer catches up, moves flow again.
  renderer.AnswerAll();
  // Gives the answers time to reach the view, so that it counts nothing as unanswered when the
  // next move comes.
  views::test::RunFor(base::Milliseconds(50));
  view_.OnMouseMoved(Mouse(ui::EventType::kMouseMoved, 42, 5));
  ASSERT_TRUE(views::test::RunUntil([&] {
    // Just one more event, so no stale move was still waiting to be sent.
    return renderer.inputs.size() == PageView::kMaxUnansweredInput + 3u;
  }));
  EXPECT_EQ(std::make_pair(kMove, 42), renderer.inputs.back());
  // The view outlives this test's local renderer, so it lets go of it first.
  view_.Bind({}, {});
}

TEST_F(PageViewTest, KeysThePageLeavesGoBackToTheBrowser) {
  using Type = blink::WebInputEvent::Type;
  struct Case {
    const char* name;
    bool handled;
    // The types of the key events handed back, in order.
    std::vector<Type> back;
  } const cases[] = {
      {"used", true, {}},
      {"left", false, {Type::kRawKeyDown, Type::kChar, Type::kKeyUp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageView view;
    std::vector<NativeWebKeyboardEvent> back;
    view.set_unhandled_key_callback(base::BindRepeating(
        [](std::vector<NativeWebKeyboardEvent>* out,
           const NativeWebKeyboardEvent& event) { out->push_back(event); },
        &back));
    BoundRenderer bound(view);
    FakeRenderer& renderer = bound.renderer;
    TypeIntoView(view, "q");
    // Mouse events are never handed back.
    view.OnMouseMoved(Mouse(ui::EventType::kMouseMoved, 3, 4));
    // One letter makes three key events, raw key down, character and key up, and the mouse move is
    // the fourth.
    ASSERT_TRUE(
        views::test::RunUntil([&] { return renderer.inputs.size() == 4u; }));
    renderer.AnswerAll(c.handled);
    // A fixed wait, since in the "used" case the expected result is that nothing comes back.
    views::test::RunFor(base::Milliseconds(50));
    std::vector<Type> types;
    for (const NativeWebKeyboardEvent& event : back) {
      types.push_back(event.GetType());
      // The character event carries the key code as well, here VKEY_A + 16, and not the code of
      // the letter 'q'.
      EXPECT_EQ(ui::VKEY_A + ('q' - 'a'), event.windows_key_code);
    }
    EXPECT_EQ(c.back, types);
  }
}

// Frames of the page for those who use them without a window: observers
// hear of each with what changed, copies are cut and scaled from it, and
// the frame schedule reaches each renderer the view is bound to.
class RecordingFrameObserver : public RenderWidgetHostView::FrameObserver {
 public:
  void OnFramePresented(const RenderWidgetHostView::Frame& frame,
                        const gfx::Rect& damage) override {
    sequences.push_back(frame.sequence);
    damages.push_back(damage);
  }
  // Filled together with damages, so the same index in both belongs to the same frame.
  std::vector<uint64_t> sequences;
  std::vector<gfx::Rect> damages;
};

TEST_F(PageViewTest, ItsSurfaceServesObserversCopiesAndTheFrameSchedule) {
  PageView view;
  BoundRenderer bound(view);
  RenderWidgetHostView& surface = view;
  surface.SetViewSize(gfx::Size(8, 6));
  EXPECT_EQ(surface.GetViewSize(), gfx::Size(8, 6));
  // No frame has come yet, so a copy is a null image and not a blank one.
  EXPECT_FALSE(surface.IsSurfaceAvailableForCopy());
  EXPECT_TRUE(surface.CopyFromSurface(gfx::Rect(), gfx::Size()).is_null());

  // Painting paused and resumed before any rate is set: the renderer
  // keeps its own rate, and hears of both.
  surface.SetPainting(false);
  surface.SetPainting(true);
  surface.SetFrameRate(500);
  surface.SetPainting(false);
  ASSERT_TRUE(views::test::RunUntil(
      [&] { return bound.renderer.schedules.size() == 4; }));
  // One message for each of the four calls. A rate of 0 stands for none set, and the 500 asked for
  // is brought down to 240.
  EXPECT_EQ((std::vector<std::pair<int, bool>>{
                {0, false}, {0, true}, {240, true}, {240, false}}),
            bound.renderer.schedules);
  // A renderer bound later gets the schedule too.
  BoundRenderer rebound(view);
  ASSERT_TRUE(views::test::RunUntil(
      [&] { return rebound.renderer.schedules.size() == 1; }));
  // The new renderer gets the present state in one message, not the history of calls that led to
  // it.
  EXPECT_EQ((std::pair<int, bool>{240, false}), rebound.renderer.schedules[0]);

  // Each pixel is its own: x in the red byte, y in the green one.
  constexpr int kStride = 8 * 4;
  std::unique_ptr<SharedFrameBuffer> buffer =
      SharedFrameBuffer::Create(kStride * 6);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 8; ++x) {
      // For example, the pixel at (3, 2) is 0xff030200, so a copy reveals which frame pixel it
      // came from.
      const uint32_t pixel = 0xff000000u | (x << 16) | (y << 8);
      memcpy(buffer->data() + y * kStride + x * 4, &pixel, 4);
    }
  }
  std::vector<base::ScopedFD> fds;
  fds.push_back(buffer->Duplicate());
  fds.push_back(SealedBuffer(kStride * 6));
  RecordingFrameObserver observer;
  // Added before the frame is sent, so that the first one is heard, and removed at the end while
  // both the view and the observer still exist.
  surface.AddFrameObserver(&observer);
  rebound.host->SetBuffers(1, 8, 6, kStride, Handles(std::move(fds)));
  std::vector<blink::mojom::DamageRectPtr> damage;
  auto rect = std::make_unique<blink::mojom::DamageRect>();
  // Reaches past the right edge on purpose: x runs from 6 to 16 in a frame 8 wide, so 2 columns
  // remain after clipping.
  rect->x = 6;
  rect->y = 1;
  rect->width = 10;
  rect->height = 2;
  damage.push_back(std::move(rect));
  rebound.host->FrameReady(1, 0, 1, std::move(damage));
  // Painting is still paused at this point, but that is a request to the renderer; a frame it
  // sends all the same is taken and reported.
  ASSERT_TRUE(views::test::RunUntil([&] { return !observer.damages.empty(); }));
  // What changed, within the frame.
  EXPECT_EQ(observer.damages[0], gfx::Rect(6, 1, 2, 2));
  EXPECT_EQ(observer.sequences[0], 1u);
  EXPECT_TRUE(surface.IsSurfaceAvailableForCopy());
  EXPECT_EQ(surface.GetCurrentFrame().width, 8);

  auto pixel_of = [](const gfx::ImageSkiaRep& image, int x, int y) {
    uint32_t pixel;
    memcpy(&pixel, image.pixels() + y * image.row_bytes() + x * 4, 4);
    return pixel;
  };
  // An empty source means the whole frame, and an empty output size means the size of the clipped
  // source.
  const struct {
    gfx::Rect source;
    gfx::Size output;
    gfx::Size size;
    // Pixels of the copy and the frame pixel each shows.
    std::vector<std::pair<gfx::Point, gfx::Point>> shows;
    // A scaled copy is filtered: its channels may be one off.
    int tolerance = 0;
  } cases[] = {
      {gfx::Rect(), gfx::Size(), gfx::Size(8, 6),
       {{{0, 0}, {0, 0}}, {{7, 5}, {7, 5}}}},
      {gfx::Rect(2, 3, 4, 2), gfx::Size(4, 2), gfx::Size(4, 2),
       {{{0, 0}, {2, 3}}, {{3, 1}, {5, 4}}}},
      // Clipped to the frame.
      {gfx::Rect(6, 4, 5, 5), gfx::Size(), gfx::Size(2, 2),
       {{{0, 0}, {6, 4}}, {{1, 1}, {7, 5}}}},
      // Scaled up twice: each frame pixel covers four.
      {gfx::Rect(2, 1, 4, 3), gfx::Size(8, 6), gfx::Size(8, 6),
       {{{2, 2}, {3, 2}}, {{6, 4}, {5, 3}}},
       1},
  };
  for (const auto& c : cases) {
    const gfx::ImageSkiaRep copy = surface.CopyFromSurface(c.source, c.output);
    ASSERT_FALSE(copy.is_null());
    EXPECT_EQ(copy.pixel_size(), c.size);
    // In the doubled case, copy pixel (2, 2) lies one frame pixel in from the source corner (2,
    // 1), hence (3, 2); (6, 4) likewise gives (5, 3).
    for (const auto& [at, from] : c.shows) {
      const uint32_t pixel = pixel_of(copy, at.x(), at.y());
      EXPECT_EQ(pixel >> 24, 0xffu);
      // The red byte holds the frame's x and the green byte its y. They are compared as signed
      // numbers so that being one too low does not wrap round.
      EXPECT_LE(std::abs(static_cast<int>((pixel >> 16) & 0xff) - from.x()),
                c.tolerance)
          << at.x() << "," << at.y();
      EXPECT_LE(std::abs(static_cast<int>((pixel >> 8) & 0xff) - from.y()),
                c.tolerance)
          << at.x() << "," << at.y();
    }
  }
  // Nothing is left of this source once it is clipped to the 8 x 6 frame.
  EXPECT_TRUE(surface.CopyFromSurface(gfx::Rect(20, 20, 4, 4), gfx::Size())
                  .is_null());
  surface.RemoveFrameObserver(&observer);
}

}  // namespace
}  // namespace content
