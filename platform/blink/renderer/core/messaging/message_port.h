#ifndef BLINK_RENDERER_CORE_MESSAGING_MESSAGE_PORT_H_
#define BLINK_RENDERER_CORE_MESSAGING_MESSAGE_PORT_H_

#include <cstdint>
#include <deque>
#include <vector>

#include "base/memory/scoped_refptr.h"
#include "blink/renderer/core/events/event_target.h"

namespace blink {

class ExceptionState;
class MessagePort;

// The two ends of a channel within this process. Each port holds the
// channel; the channel points back at the ports (a port that goes
// unregisters), so a port nothing reaches can be freed.
struct MessageChannelCore {
  void AddRef() const { ++refs; }
  void Release() const {
    if (--refs == 0)
      delete this;
  }
  mutable int refs = 0;
  MessagePort* ends[2] = {nullptr, nullptr};
};

// One end of a message channel. Messages are serialized values (V8's
// format), delivered in a later task once the port is started.
class MessagePort final : public EventTarget {
 public:
  static void CreatePair(scoped_refptr<MessagePort>* first,
                         scoped_refptr<MessagePort>* second);
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;

  // Sends to the other end; `ports` move with the message.
  void PostMessage(std::vector<uint8_t> data,
                   std::vector<scoped_refptr<MessagePort>> ports,
                   ExceptionState& es);
  void start();
  void close();
  bool IsEntangled() const { return channel_ && !closed_; }
  MessagePort* Peer() const;
  // A new port taking this one's place in its channel (a transfer); this
  // one is left closed.
  scoped_refptr<MessagePort> Transfer();

 private:
  struct Message {
    std::vector<uint8_t> data;
    std::vector<scoped_refptr<MessagePort>> ports;
  };
  MessagePort(scoped_refptr<MessageChannelCore> channel, int end);
  ~MessagePort() override;
  void Enqueue(Message message);
  void ScheduleDelivery();
  void Deliver();

  scoped_refptr<MessageChannelCore> channel_;
  int end_;
  bool started_ = false;
  bool closed_ = false;
  bool delivery_scheduled_ = false;
  std::deque<Message> queue_;
};

class MessageChannel final : public ScriptWrappable {
 public:
  static scoped_refptr<MessageChannel> Create();
  const WrapperTypeInfo* GetWrapperTypeInfo() const override;
  void Trace(ScriptWrappableVisitor& visitor) const override;
  MessagePort* port1() const { return port1_.get(); }
  MessagePort* port2() const { return port2_.get(); }

 private:
  MessageChannel();
  scoped_refptr<MessagePort> port1_;
  scoped_refptr<MessagePort> port2_;
};

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_MESSAGING_MESSAGE_PORT_H_
