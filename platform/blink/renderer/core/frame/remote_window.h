#ifndef BLINK_RENDERER_CORE_FRAME_REMOTE_WINDOW_H_
#define BLINK_RENDERER_CORE_FRAME_REMOTE_WINDOW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"
#include "blink/renderer/platform/bindings/script_wrappable.h"

namespace blink {

class ExceptionState;
class LocalFrame;
class RemoteWindow;

// The location of a window in another renderer: it can be set (navigating
// that window) but not read.
class RemoteLocation final : public ScriptWrappable {
 public:
  explicit RemoteLocation(RemoteWindow& window) : window_(&window) {}
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void WindowGone() { window_ = nullptr; }

  std::string href(ExceptionState& es) const;
  void setHref(const std::string& url, ExceptionState& es);
  void assign(const std::string& url, ExceptionState& es);
  void replace(const std::string& url, ExceptionState& es);

 private:
  ~RemoteLocation() override = default;
  RemoteWindow* window_;
};

// A window this frame's page reaches in another renderer: one it opened,
// or its opener. What a script may do with it goes to the browser, which
// checks it: post messages, close (windows it opened), focus, navigate.
// `closed` turns true when the browser says the window went.
class RemoteWindow final : public EventTarget {
 public:
  static scoped_refptr<RemoteWindow> Create(LocalFrame& frame, int window_id);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  int window_id() const { return window_id_; }
  // The frame that holds this proxy left its page.
  void FrameGone() { frame_ = nullptr; }
  void SetClosed() { closed_ = true; }

  RemoteWindow* self() { return this; }
  bool closed() const { return closed_ || !frame_; }
  uint32_t length() const { return 0; }
  void close();
  void focus();
  void blur() {}
  RemoteLocation* location();
  // Sends a serialized message; `target_origin` is "*" or an origin ("/"
  // already replaced by the sender's own).
  void PostMessage(std::vector<uint8_t> data, const std::string& target_origin);
  void Navigate(const std::string& url, ExceptionState& es);

 private:
  RemoteWindow(LocalFrame& frame, int window_id);
  ~RemoteWindow() override;

  LocalFrame* frame_;
  const int window_id_;
  bool closed_ = false;
  scoped_refptr<RemoteLocation> location_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_FRAME_REMOTE_WINDOW_H_
