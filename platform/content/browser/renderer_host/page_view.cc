/*
 * Shows a renderer's page in a view and carries the user's input back to it. Bind connects a
 * renderer and resets what was known of the last one; SetBuffers then maps its shared memory,
 * FrameReady picks the buffer to show, and OnPaint draws that buffer without copying it first.
 * Mouse, wheel, pinch and key handlers build blink events that pass through SendInput, where
 * observers see them, to SendInputRecord, which limits how many moves pile up in front of a busy
 * renderer. What the renderer sends is checked before use, and a broken rule ends the connection
 * through BadMessage.
 */
#include "content/browser/renderer_host/page_view.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/time/time.h"
#include "blink/public/common/input/web_gesture_event.h"
#include "blink/public/common/input/web_keyboard_event.h"
#include "blink/public/common/input/web_mouse_event.h"
#include "blink/public/common/input/web_mouse_wheel_event.h"
#include "content/common/input_event_conversion.h"
#include "content/common/shared_frame_buffer.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/system/platform_handle.h"
#include "ui/events/event.h"
#include "ui/events/event_constants.h"
#include "ui/events/keycodes/keyboard_code_conversion.h"
#include "ui/gfx/canvas.h"
#include "ui/gfx/geometry/rect.h"

namespace content {

namespace {

using blink::WebInputEvent;
using Type = WebInputEvent::Type;

// More buffers than a renderer needs to double-buffer, with room.
constexpr size_t kMaxBuffers = 4;
// Limit for a frame's width and height in SetBuffers. At four bytes a pixel, a tightly packed
// frame of 8192 by 8192 takes 256 MiB.
constexpr int kMaxDimension = 8192;

// The flags are independent and add up: Shift held during a left-button drag gives kShiftKey |
// kLeftButtonDown. Flags not listed here are dropped.
int ModifiersFromFlags(int flags) {
  int modifiers = 0;
  if (flags & ui::EF_SHIFT_DOWN) modifiers |= WebInputEvent::kShiftKey;
  if (flags & ui::EF_CONTROL_DOWN) modifiers |= WebInputEvent::kControlKey;
  if (flags & ui::EF_ALT_DOWN) modifiers |= WebInputEvent::kAltKey;
  if (flags & ui::EF_COMMAND_DOWN) modifiers |= WebInputEvent::kMetaKey;
  if (flags & ui::EF_CAPS_LOCK_ON) modifiers |= WebInputEvent::kCapsLockOn;
  if (flags & ui::EF_NUM_LOCK_ON) modifiers |= WebInputEvent::kNumLockOn;
  if (flags & ui::EF_LEFT_MOUSE_BUTTON)
    modifiers |= WebInputEvent::kLeftButtonDown;
  if (flags & ui::EF_MIDDLE_MOUSE_BUTTON)
    modifiers |= WebInputEvent::kMiddleButtonDown;
  if (flags & ui::EF_RIGHT_MOUSE_BUTTON)
    modifiers |= WebInputEvent::kRightButtonDown;
  return modifiers;
}

// Expects the flags of the button that changed, not of those held down. If several are set, the
// first match in this order wins.
blink::WebMouseEvent::Button ButtonFromFlags(int changed_flags) {
  using Button = blink::WebMouseEvent::Button;
  if (changed_flags & ui::EF_LEFT_MOUSE_BUTTON) return Button::kLeft;
  if (changed_flags & ui::EF_MIDDLE_MOUSE_BUTTON) return Button::kMiddle;
  if (changed_flags & ui::EF_RIGHT_MOUSE_BUTTON) return Button::kRight;
  if (changed_flags & ui::EF_BACK_MOUSE_BUTTON) return Button::kBack;
  if (changed_flags & ui::EF_FORWARD_MOUSE_BUTTON) return Button::kForward;
  return Button::kNoButton;
}

// Events carry the time at which they are converted here, not the time stamped on the ui event.
base::TimeTicks EventTime() {
  return base::TimeTicks::Now();
}

}  // namespace

// PageView() and ~PageView() are in page_view_pointer_lock.cc, where its
// lock handler is known.


// static
int PageView::ModifiersOf(int flags) {
  return ModifiersFromFlags(flags);
}

const char* PageView::GetClassName() const {
  return "PageView";
}

void PageView::Bind(mojo::PendingRemote<blink::mojom::FrameWidget> widget,
                    mojo::PendingReceiver<blink::mojom::FrameWidgetHost> host) {
  // A remote or receiver must be unbound before it is bound again; resetting also closes the pipes
  // to the former renderer.
  widget_.reset();
  receiver_.reset();
  // A new renderer starts its buffer sets and frames afresh.
  buffers_.clear();
  // Numbers left from the old renderer would condemn the new one: with shown_sequence_ still at
  // 500, its first frame, 1, would count as out of order.
  buffer_set_ = 0;
  shown_index_ = -1;
  shown_sequence_ = 0;
  unanswered_input_ = 0;
  held_move_.reset();
  // Answers still due from the old renderer hold weak pointers; left valid, they would lower the
  // counter that has just been set to 0.
  weak_factory_.InvalidateWeakPtrs();
  widget_.Bind(std::move(widget));
  receiver_.Bind(std::move(host));
  SendSize();
  SendFrameSchedule();
}

void PageView::SetZoomFactor(double factor) {
  // Written as a negated comparison so that NaN is refused along with zero and negative factors;
  // isfinite then refuses infinity.
  if (!(factor > 0) || !std::isfinite(factor)) return;
  if (factor == zoom_factor_) return;
  zoom_factor_ = factor;
  SendSize();
}

void PageView::SendSize() {
  // The renderer learns the zoom as a scale of CSS pixels to the view's
  // pixels (the device scale is 1 here). Pages are drawn within the usual
  // limits of page zoom, whatever level was asked for.
  const double scale =
      std::clamp(zoom_factor_, kMinimumZoomFactor, kMaximumZoomFactor);
  // A non-empty emulated size replaces the view's own for layout. With no renderer or an empty
  // size nothing is sent; Bind and OnBoundsChanged call again later.
  const gfx::Size layout_size =
      emulated_size_.IsEmpty() ? size() : emulated_size_;
  if (widget_.is_bound() && !layout_size.IsEmpty())
    widget_->Resize(layout_size.width(), layout_size.height(),
                    static_cast<float>(scale));
}

const uint8_t* PageView::shown_pixels() const {
  // A shown_index_ of 0 or more must be valid in buffers_, so code that clears or replaces the
  // buffers also sets it to -1.
  return shown_index_ >= 0 ? buffers_[shown_index_]->data() : nullptr;
}

void PageView::BadMessage(const std::string& reason) {
  LOG(ERROR) << "page view: bad message from the renderer: " << reason;
  // On a renderer's channel this ends that renderer.
  mojo::ReportBadMessage(reason);
  // From here the view is disconnected and paints white. The callback runs last, so that a Bind
  // made from it is not undone by these resets.
  receiver_.reset();
  widget_.reset();
  buffers_.clear();
  shown_index_ = -1;
  SchedulePaint();
  if (bad_message_callback_) bad_message_callback_.Run(reason);
}

void PageView::SetBuffers(uint32_t buffer_set, int32_t width, int32_t height,
                          int32_t stride,
                          std::vector<mojo::ScopedHandle> buffers) {
  // Set numbers must rise: after set 3, another 3 is refused and 4 accepted. With no buffers held,
  // as after Bind, any number will do.
  if (buffer_set <= buffer_set_ && !buffers_.empty())
    return BadMessage("buffer set not newer than the last");
  // A row needs four bytes a pixel, so width 320 needs a stride of at least 1280, in multiples of
  // 4. Dividing the stride instead of multiplying the width avoids integer overflow.
  if (width <= 0 || height <= 0 || width > kMaxDimension ||
      height > kMaxDimension || stride / 4 < width || stride % 4 != 0)
    return BadMessage("frame buffer geometry");
  if (buffers.empty() || buffers.size() > kMaxBuffers)
    return BadMessage("frame buffer count");
  // The cast comes first so that the product is not computed in int. OnPaint later reads this many
  // bytes, stride times height, from the mapping.
  const size_t size = static_cast<size_t>(stride) * height;
  // The new set is collected here and moved into the members once the last handle has been mapped;
  // a failure half-way unmaps what was gathered.
  std::vector<std::unique_ptr<SharedFrameBuffer>> mapped;
  for (auto& handle : buffers) {
    base::ScopedFD fd;
    if (mojo::UnwrapPlatformFile(std::move(handle), &fd) != MOJO_RESULT_OK)
      return BadMessage("frame buffer handle");
    std::unique_ptr<SharedFrameBuffer> buffer =
        SharedFrameBuffer::MapReadOnly(std::move(fd), size);
    if (!buffer) return BadMessage("frame buffer is not a sealed memory file of its size");
    mapped.push_back(std::move(buffer));
  }
  // The old set is gone with what it showed; the new one's first frame
  // follows.
  buffers_ = std::move(mapped);
  buffer_set_ = buffer_set;
  width_ = width;
  height_ = height;
  stride_ = stride;
  // The old index would point into the new buffers, which hold no finished frame yet.
  // shown_sequence_ stays, as frame numbers go on rising across sets.
  shown_index_ = -1;
}

void PageView::FrameReady(uint32_t buffer_set, uint32_t index,
                          uint64_t sequence,
                          std::vector<blink::mojom::DamageRectPtr> damage) {
  if (buffer_set < buffer_set_) return;  // Sent before our Resize arrived.
  // Older sets were dropped above, so a mismatch here is a set that was never announced.
  if (buffer_set != buffer_set_ || index >= buffers_.size())
    return BadMessage("frame in an unknown buffer");
  // Gaps are allowed, repeats are not: after frame 7, frame 9 is fine and 7 is an error.
  if (sequence <= shown_sequence_) return BadMessage("frame out of order");
  if (static_cast<int>(index) == shown_index_)
    return BadMessage("frame in the buffer being shown");
  // Damage is clipped to the frame and merged into one bounding rectangle. In a 320 by 200 frame,
  // (300, 190) sized 50 by 50 becomes 20 by 10.
  gfx::Rect damaged;
  for (const auto& rect : damage) {
    if (!rect) continue;
    damaged.Union(gfx::IntersectRects(
        gfx::Rect(rect->x, rect->y, rect->width, rect->height),
        gfx::Rect(0, 0, width_, height_)));
  }
  // The buffer shown until now goes back to be painted again.
  if (shown_index_ >= 0 && widget_.is_bound())
    widget_->ReturnBuffer(buffer_set_, static_cast<uint32_t>(shown_index_));
  // Changed after ReturnBuffer, which needs the former index, and before the callbacks, so that
  // they find the new frame through shown_pixels().
  shown_index_ = static_cast<int>(index);
  shown_sequence_ = sequence;
  SchedulePaintInRect(damaged);
  if (frame_callback_) frame_callback_.Run();
  NotifyFrameObservers(damaged);
}

void PageView::OnBoundsChanged(const gfx::Rect& previous_bounds) {
  SendSize();
}

void PageView::OnPaint(gfx::Canvas* canvas) {
  cairo_t* cr = canvas->cairo();
  cairo_save(cr);
  // After a resize the frame may still have the old size. The clip keeps a larger one inside the
  // view, and the white fill covers what a smaller one leaves bare.
  cairo_rectangle(cr, 0, 0, width(), height());
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  if (const uint8_t* pixels = shown_pixels()) {
    // Cairo only reads a source surface.
    cairo_surface_t* frame = cairo_image_surface_create_for_data(
        const_cast<uint8_t*>(pixels), CAIRO_FORMAT_ARGB32, width_, height_,
        stride_);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_paint(cr);
    // Drops just this function's reference; the context keeps the surface as its source until
    // cairo_restore puts the former source back.
    cairo_surface_destroy(frame);
  }
  cairo_restore(cr);
}

void PageView::SendMouse(int type, const ui::MouseEvent& event, int button) {
  if (!widget_.is_bound()) return;
  blink::WebMouseEvent web(static_cast<Type>(type),
                           ModifiersFromFlags(event.flags()), EventTime());
  web.SetPositionInWidget(event.x(), event.y());
  web.SetPositionInScreen(event.root_location().x(),
                          event.root_location().y());
  web.button = static_cast<blink::WebMouseEvent::Button>(button);
  web.click_count = event.click_count();
  // Movement is the distance from the last event sent through here, in root coordinates: from
  // (100, 50) to (104, 47) it is 4, -3. The first move has no earlier point and keeps the event's
  // default.
  if (last_mouse_root_ && type == static_cast<int>(Type::kMouseMove)) {
    web.movement_x = event.root_location().x() - last_mouse_root_->x();
    web.movement_y = event.root_location().y() - last_mouse_root_->y();
  }
  last_mouse_root_ = event.root_location();
  SendInput(web, type == static_cast<int>(Type::kMouseMove));
}

void PageView::AddInputEventObserver(InputEventObserver* observer) {
  input_event_observers_.AddObserver(observer);
}

void PageView::RemoveInputEventObserver(InputEventObserver* observer) {
  input_event_observers_.RemoveObserver(observer);
}

void PageView::SendInput(const blink::WebInputEvent& event,
                         bool is_move,
                         std::optional<NativeWebKeyboardEvent> key) {
  if (!input_event_observers_.empty()) {
    // An observer may remove others, or end the page and this view.
    std::vector<InputEventObserver*> observers;
    // The list is copied because observers may change it while being called. Before a call, the
    // weak pointer shows whether the view still exists and HasObserver whether the observer is
    // still registered.
    for (InputEventObserver& observer : input_event_observers_)
      observers.push_back(&observer);
    base::WeakPtr<PageView> self = weak_factory_.GetWeakPtr();
    for (InputEventObserver* observer : observers) {
      if (!self) return;
      if (input_event_observers_.HasObserver(observer))
        observer->OnInputEvent(event);
    }
    // An observer may also have closed the connection, and calling through an unbound remote would
    // crash.
    if (!self || !widget_.is_bound()) return;
  }
  SendInputRecord(InputEventToMojom(event), is_move, std::move(key));
}

void PageView::SendInputRecord(blink::mojom::InputEventPtr event,
                               bool is_move,
                               std::optional<NativeWebKeyboardEvent> key) {
  // When too many events await an answer, a move is held instead of sent, and a later move
  // replaces it, so the renderer gets the newest position. Other events are not held; they first
  // push out the held move, passing false so that it isn't held again.
  if (is_move && unanswered_input_ >= kMaxUnansweredInput) {
    held_move_ = std::move(event);
    return;
  }
  // A move held back goes before what comes after it.
  if (!is_move && held_move_) SendInputRecord(std::move(held_move_), false);
  // InputAnswered takes this back. The key travels in the callback so that it is at hand if the
  // page leaves it unhandled.
  ++unanswered_input_;
  widget_->HandleInputEvent(
      std::move(event),
      base::BindOnce(&PageView::InputAnswered, weak_factory_.GetWeakPtr(),
                     std::move(key)));
}

void PageView::InputAnswered(std::optional<NativeWebKeyboardEvent> key,
                             bool handled) {
  --unanswered_input_;
  if (unanswered_input_ == 0 && !input_handled_callbacks_.empty()) {
    // Swapped out before running: a callback may register another, which then waits for the next
    // time the count reaches 0.
    std::vector<base::OnceClosure> callbacks;
    callbacks.swap(input_handled_callbacks_);
    for (base::OnceClosure& callback : callbacks)
      std::move(callback).Run();
  }
  // Set for keyboard events alone; a key the page did not use goes to the embedder, for example as
  // a shortcut.
  if (key && !handled && unhandled_key_callback_)
    unhandled_key_callback_.Run(*key);
  // The answer may have made room for the held move. It is sent as a move, so it would be held
  // again if the limit were reached meanwhile.
  if (held_move_ && unanswered_input_ < kMaxUnansweredInput)
    SendInputRecord(std::move(held_move_), true);
}

bool PageView::OnMousePressed(const ui::MouseEvent& event) {
  // Focus is taken first so that the keys that follow come to this view. Returning true tells
  // views to send the drag and release here too.
  RequestFocus();
  if (user_activation_callback_) user_activation_callback_.Run();
  SendMouse(static_cast<int>(Type::kMouseDown), event,
            static_cast<int>(ButtonFromFlags(event.changed_button_flags())));
  return true;
}

bool PageView::OnMouseDragged(const ui::MouseEvent& event) {
  // A drag is a plain move to the renderer; the buttons held down show in the modifiers.
  SendMouse(static_cast<int>(Type::kMouseMove), event,
            static_cast<int>(blink::WebMouseEvent::Button::kNoButton));
  return true;
}

void PageView::OnMouseReleased(const ui::MouseEvent& event) {
  SendMouse(static_cast<int>(Type::kMouseUp), event,
            static_cast<int>(ButtonFromFlags(event.changed_button_flags())));
}

void PageView::OnMouseMoved(const ui::MouseEvent& event) {
  SendMouse(static_cast<int>(Type::kMouseMove), event,
            static_cast<int>(blink::WebMouseEvent::Button::kNoButton));
}

void PageView::OnMouseEntered(const ui::MouseEvent& event) {
  OnMouseMoved(event);
}

void PageView::OnMouseExited(const ui::MouseEvent& event) {
  // Not a move type, so it is never held back, and a held move goes out before it.
  SendMouse(static_cast<int>(Type::kMouseLeave), event,
            static_cast<int>(blink::WebMouseEvent::Button::kNoButton));
}

bool PageView::OnMouseWheel(const ui::MouseWheelEvent& event) {
  if (!widget_.is_bound()) return false;
  // Control with the wheel zooms instead of scrolling, if the embedder set a callback. A purely
  // horizontal turn is then swallowed; without a callback the page gets the event.
  if ((event.flags() & ui::EF_CONTROL_DOWN) && zoom_callback_) {
    if (event.y_offset() != 0) zoom_callback_.Run(event.y_offset() > 0);
    return true;
  }
  blink::WebMouseWheelEvent web(Type::kMouseWheel,
                                ModifiersFromFlags(event.flags()), EventTime());
  web.SetPositionInWidget(event.x(), event.y());
  web.SetPositionInScreen(event.root_location().x(),
                          event.root_location().y());
  // Offsets come in units of kWheelDelta per notch. One full notch gives kPixelsPerWheelNotch and
  // 1 tick, half a notch half of both; the cast to float keeps the fraction.
  web.delta_x = static_cast<float>(event.x_offset()) * kPixelsPerWheelNotch /
                ui::MouseWheelEvent::kWheelDelta;
  web.delta_y = static_cast<float>(event.y_offset()) * kPixelsPerWheelNotch /
                ui::MouseWheelEvent::kWheelDelta;
  web.wheel_ticks_x =
      static_cast<float>(event.x_offset()) / ui::MouseWheelEvent::kWheelDelta;
  web.wheel_ticks_y =
      static_cast<float>(event.y_offset()) / ui::MouseWheelEvent::kWheelDelta;
  SendInput(web, false);
  return true;
}

bool PageView::OnPinch(const ui::PinchEvent& event) {
  if (!widget_.is_bound()) return false;
  Type type = Type::kGesturePinchUpdate;
  if (event.type() == ui::EventType::kPinchBegin)
    type = Type::kGesturePinchBegin;
  else if (event.type() == ui::EventType::kPinchEnd)
    type = Type::kGesturePinchEnd;
  blink::WebGestureEvent web(type, ModifiersFromFlags(event.flags()),
                             EventTime());
  web.SetPositionInWidget(event.location().x(), event.location().y());
  web.scale = static_cast<float>(event.scale());
  SendInput(web, false);
  return true;
}

// Returns false when the pre-key callback consumed the key, which then reaches neither the
// observers nor the renderer.
bool PageView::SendKey(int type, const ui::KeyEvent& event) {
  NativeWebKeyboardEvent web(static_cast<Type>(type),
                             ModifiersFromFlags(event.flags()), EventTime());
  web.windows_key_code = event.key_code();
  const ui::DomCode code = ui::UsLayoutKeyboardCodeToDomCode(event.key_code());
  web.dom_code = static_cast<int>(code);
  // 'a' (0x61) becomes a character key; control characters such as 0x0d, and 0x7f, go on to the
  // lookup of named keys.
  const char16_t character = event.GetCharacter();
  ui::DomKey key;
  ui::KeyboardCode layout_code;
  // The character the keyboard's own layout typed; named keys from the
  // physical key.
  if (character >= 0x20 && character != 0x7f)
    key = ui::DomKey::FromCharacter(character);
  else if (!ui::DomCodeToUsLayoutDomKey(code, event.flags(), &key,
                                        &layout_code))
    key = ui::DomKey::UNIDENTIFIED;
  web.dom_key = key;
  if (type == static_cast<int>(Type::kChar)) web.text[0] = character;
  if (pre_key_callback_ && pre_key_callback_.Run(web)) return false;
  // Passed twice: once as the event to send, once as the copy InputAnswered hands on if the page
  // leaves the key unhandled.
  SendInput(web, false, web);
  return true;
}

bool PageView::OnKeyPressed(const ui::KeyEvent& event) {
  if (!widget_.is_bound()) return false;
  if (user_activation_callback_) user_activation_callback_.Run();
  // A consumed key-down must not type its character either, so no kChar follows it.
  if (!SendKey(static_cast<int>(Type::kRawKeyDown), event)) return true;
  const char16_t character = event.GetCharacter();
  // With Control, Alt or Command the key is a command and types no text. Shift is left out, as
  // shifted letters are typed.
  const bool command = event.flags() & (ui::EF_CONTROL_DOWN |
                                        ui::EF_ALT_DOWN | ui::EF_COMMAND_DOWN);
  if (character && !command) SendKey(static_cast<int>(Type::kChar), event);
  return true;
}

bool PageView::OnKeyReleased(const ui::KeyEvent& event) {
  if (!widget_.is_bound()) return false;
  // The result is ignored: the release counts as used even if the pre-key callback took it.
  SendKey(static_cast<int>(Type::kKeyUp), event);
  return true;
}

}  // namespace content
