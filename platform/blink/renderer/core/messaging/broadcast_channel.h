#ifndef BLINK_RENDERER_CORE_MESSAGING_BROADCAST_CHANNEL_H_
#define BLINK_RENDERER_CORE_MESSAGING_BROADCAST_CHANNEL_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class Document;
class ExceptionState;
class LocalDOMWindow;

// A named channel between the windows of one origin that this renderer
// shows (its frames and windows: a renderer serves one session). An open
// channel lives while its window does; close() or the window's going ends
// it.
class BroadcastChannel final : public EventTarget {
 public:
  static scoped_refptr<BroadcastChannel> Create(Document& document,
                                                const std::string& name);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;

  const std::string& name() const { return name_; }
  void close();
  // Sends serialized data (V8's serializer format) to every other open
  // channel of the same name and origin, each from a task of its own.
  void PostSerialized(std::vector<uint8_t> data, ExceptionState& es);

 private:
  BroadcastChannel(LocalDOMWindow* window, std::string name, std::string origin);
  ~BroadcastChannel() override;
  void Deliver(const std::vector<uint8_t>& data, const std::string& origin);

  LocalDOMWindow* window_;
  std::string name_;
  std::string origin_;
  bool closed_ = false;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_MESSAGING_BROADCAST_CHANNEL_H_
