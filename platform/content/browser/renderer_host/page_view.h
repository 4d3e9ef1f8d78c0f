#ifndef CONTENT_BROWSER_RENDERER_HOST_PAGE_VIEW_H_
#define CONTENT_BROWSER_RENDERER_HOST_PAGE_VIEW_H_

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "blink/public/mojom/widget/frame_widget.mojom.h"
#include "content/public/browser/render_widget_host_view.h"
#include "content/public/common/input/native_web_keyboard_event.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "ui/views/view.h"

namespace content {

class SharedFrameBuffer;

// The view in a window that shows a page: it draws the latest frame the
// page's renderer painted and sends it the view's size and the mouse,
// wheel and keyboard input the view gets. What the renderer sends is
// checked; a renderer that sends what no renderer should (buffers that
// are not sealed memory files, sizes that do not fit them, frames in
// buffers it was not given back) is cut off and reported.
class PageView : public views::View,
                 public blink::mojom::FrameWidgetHost,
                 public RenderWidgetHostView {
 public:
  // How far the content moves for one notch of the wheel, in pixels.
  static constexpr int kPixelsPerWheelNotch = 53;
  // Input events the renderer may leave unanswered before mouse moves are
  // held back (only the latest is kept), so that a page that lags or hangs
  // does not make the browser queue every move of the pointer.
  static constexpr int kMaxUnansweredInput = 8;
  // The page is drawn at no smaller and no larger a zoom than these.
  static constexpr double kMinimumZoomFactor = 0.25;
  static constexpr double kMaximumZoomFactor = 5.0;

  PageView();
  PageView(const PageView&) = delete;
  PageView& operator=(const PageView&) = delete;
  ~PageView() override;

  // Shows the page of the renderer's widget from now on.
  void Bind(mojo::PendingRemote<blink::mojom::FrameWidget> widget,
            mojo::PendingReceiver<blink::mojom::FrameWidgetHost> host);
  bool is_bound() const { return widget_.is_bound(); }
  // Bound, and the renderer's end still there.
  bool is_connected() const { return widget_.is_connected(); }
  // Told why, after a bad message cut the renderer off.
  void set_bad_message_callback(
      base::RepeatingCallback<void(const std::string&)> callback) {
    bad_message_callback_ = std::move(callback);
  }
  // Told, instead of the page, of the wheel turned with Ctrl held: true
  // for zooming in.
  // Key events the page did not use (the page's window may).
  void set_unhandled_key_callback(
      base::RepeatingCallback<void(const NativeWebKeyboardEvent&)> callback) {
    unhandled_key_callback_ = std::move(callback);
  }
  // Asked for each key event before the page: true keeps it from the page
  // (and a key press's character with it).
  void set_pre_key_callback(
      base::RepeatingCallback<bool(const NativeWebKeyboardEvent&)> callback) {
    pre_key_callback_ = std::move(callback);
  }
  // Told of each button press and key press the page gets from the user.
  void set_user_activation_callback(base::RepeatingClosure callback) {
    user_activation_callback_ = std::move(callback);
  }
  void set_zoom_callback(base::RepeatingCallback<void(bool)> callback) {
    zoom_callback_ = std::move(callback);
  }
  // Pointer lock (page_view_pointer_lock.cc): the view grabs the pointer
  // of its window, hides it and from then on tells the page only how far
  // it moves, at the place it was locked at; every button goes to the
  // page. False when there is no window or the display refused the grab.
  bool LockPointer();
  void UnlockPointer();
  bool pointer_locked() const { return pointer_lock_ != nullptr; }
  // Told when the lock ends without UnlockPointer (the window lost the
  // focus or was hidden, the grab was taken away).
  void set_pointer_lock_lost_callback(base::RepeatingClosure callback) {
    pointer_lock_lost_callback_ = std::move(callback);
  }
  // Told when the page gets (true) or loses (false) the keyboard: the view
  // has the focus in a window that is active (or in no window at all).
  void set_focus_callback(base::RepeatingCallback<void(bool)> callback) {
    focus_callback_ = std::move(callback);
  }
  // Told each time a new frame is shown.
  void set_frame_callback(base::RepeatingClosure callback) {
    frame_callback_ = std::move(callback);
  }

  // How much larger than at 1 the page is drawn: its CSS pixels are that
  // many of the view's pixels, and it is laid out in that much less room.
  void SetZoomFactor(double factor);
  double zoom_factor() const { return zoom_factor_; }

  // The frame shown now: its sequence number (0 for none) and pixels
  // (ARGB32, premultiplied, `shown_stride()` bytes a row).
  uint64_t shown_sequence() const { return shown_sequence_; }
  int shown_width() const { return width_; }
  int shown_height() const { return height_; }
  int shown_stride() const { return stride_; }
  const uint8_t* shown_pixels() const;

  // RenderWidgetHostView (page_view_surface.cc):
  void AddInputEventObserver(InputEventObserver* observer) override;
  void RemoveInputEventObserver(InputEventObserver* observer) override;
  void AddFrameObserver(FrameObserver* observer) override;
  void RemoveFrameObserver(FrameObserver* observer) override;
  Frame GetCurrentFrame() const override;
  gfx::Size GetViewSize() const override;
  void SetViewSize(const gfx::Size& size) override;
  void SetEmulatedSize(const gfx::Size& size) override;
  void SetFrameRate(int frames_per_second) override;
  void SetPainting(bool painting) override;
  void ForwardMouseEvent(const blink::WebMouseEvent& event) override;
  void WhenInputHandled(base::OnceClosure done) override;
  void ForwardWheelEvent(const blink::WebMouseWheelEvent& event) override;
  void ForwardKeyboardEvent(const NativeWebKeyboardEvent& event) override;
  bool IsSurfaceAvailableForCopy() const override;
  gfx::ImageSkiaRep CopyFromSurface(const gfx::Rect& source,
                                    const gfx::Size& output) const override;

  // views::View:
  const char* GetClassName() const override;
  bool OnMousePressed(const ui::MouseEvent& event) override;
  bool OnMouseDragged(const ui::MouseEvent& event) override;
  void OnMouseReleased(const ui::MouseEvent& event) override;
  void OnMouseMoved(const ui::MouseEvent& event) override;
  void OnMouseEntered(const ui::MouseEvent& event) override;
  void OnMouseExited(const ui::MouseEvent& event) override;
  bool OnMouseWheel(const ui::MouseWheelEvent& event) override;
  // A touchpad pinch zooms the page visually (within its page-scale
  // limits, which the renderer keeps).
  bool OnPinch(const ui::PinchEvent& event) override;
  bool OnKeyPressed(const ui::KeyEvent& event) override;
  bool OnKeyReleased(const ui::KeyEvent& event) override;
  // Drags from other programs, to the page (page_view_drop.cc).
  int OnDragUpdated(const ui::DropData& data, const gfx::Point& point) override;
  void OnDragExited() override;
  int OnPerformDrop(const ui::DropData& data, const gfx::Point& point) override;
  bool OnImeComposition(const std::string& text) override;
  bool OnImeCommit(const std::string& text) override;

  // blink::mojom::FrameWidgetHost:
  void SetBuffers(uint32_t buffer_set, int32_t width, int32_t height,
                  int32_t stride,
                  std::vector<mojo::ScopedHandle> buffers) override;
  void FrameReady(uint32_t buffer_set, uint32_t index, uint64_t sequence,
                  std::vector<blink::mojom::DamageRectPtr> damage) override;

 protected:
  void OnBoundsChanged(const gfx::Rect& previous_bounds) override;
  void OnPaint(gfx::Canvas* canvas) override;
  void OnFocus() override;
  void OnBlur() override;
  void AddedToWidget() override;
  void RemovedFromWidget() override;

 private:
  class PointerLockHandler;
  friend class PointerLockHandler;
  class ActivationWatcher;
  // `active`: the window's activation as just told, else asked for.
  void UpdatePageFocus(std::optional<bool> active = std::nullopt);
  void SendMouse(int type, const ui::MouseEvent& event, int button);
  void PointerLockLost();
  // The page's modifier bits of a ui event's flags.
  static int ModifiersOf(int flags);
  // Sends `event`, or holds it back when it is a move and the renderer
  // is behind.
  // `key` is the key event sent, if it is one.
  void SendInput(const blink::WebInputEvent& event,
                 bool is_move,
                 std::optional<NativeWebKeyboardEvent> key = std::nullopt);
  void SendInputRecord(blink::mojom::InputEventPtr event,
                       bool is_move,
                       std::optional<NativeWebKeyboardEvent> key = std::nullopt);
  void InputAnswered(std::optional<NativeWebKeyboardEvent> key, bool handled);
  // False when the key was kept from the page.
  bool SendKey(int type, const ui::KeyEvent& event);
  void BadMessage(const std::string& reason);
  void SendSize();
  // The frame rate and painting state set, to the renderer.
  void SendFrameSchedule();
  void NotifyFrameObservers(const gfx::Rect& damage);

  mojo::Remote<blink::mojom::FrameWidget> widget_;
  mojo::Receiver<blink::mojom::FrameWidgetHost> receiver_{this};
  base::RepeatingCallback<void(const std::string&)> bad_message_callback_;
  base::RepeatingClosure frame_callback_;
  base::RepeatingClosure user_activation_callback_;
  base::ObserverList<FrameObserver> frame_observers_;
  base::ObserverList<InputEventObserver> input_event_observers_;
  // Sent again to each renderer the view is bound to.
  int frame_rate_ = 0;
  bool painting_ = true;
  bool schedule_set_ = false;
  base::RepeatingCallback<void(bool)> zoom_callback_;
  base::RepeatingCallback<bool(const NativeWebKeyboardEvent&)> pre_key_callback_;
  base::RepeatingCallback<void(const NativeWebKeyboardEvent&)>
      unhandled_key_callback_;

  // The renderer's current buffers and the one shown (-1: none).
  std::vector<std::unique_ptr<SharedFrameBuffer>> buffers_;
  uint32_t buffer_set_ = 0;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  int shown_index_ = -1;
  uint64_t shown_sequence_ = 0;
  int unanswered_input_ = 0;
  // Device emulation's layout size; empty for the view's own.
  gfx::Size emulated_size_;
  // Waiting for unanswered_input_ to reach 0.
  std::vector<base::OnceClosure> input_handled_callbacks_;
  double zoom_factor_ = 1;
  blink::mojom::InputEventPtr held_move_;
  // Where the last mouse event was on the screen, for how far the next
  // one moved.
  std::optional<gfx::Point> last_mouse_root_;
  std::unique_ptr<PointerLockHandler> pointer_lock_;
  std::unique_ptr<ActivationWatcher> activation_watcher_;
  bool view_focused_ = false;
  bool page_focused_ = false;
  base::RepeatingClosure pointer_lock_lost_callback_;
  base::RepeatingCallback<void(bool)> focus_callback_;
  // What the page last said a drop from another program would do.
  int drag_operation_ = 0;
  base::WeakPtrFactory<PageView> weak_factory_{this};
};

}  // namespace content

#endif  // CONTENT_BROWSER_RENDERER_HOST_PAGE_VIEW_H_
