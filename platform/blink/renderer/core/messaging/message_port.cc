#include "blink/renderer/core/messaging/message_port.h"

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"

namespace blink {

MessagePort::MessagePort(scoped_refptr<MessageChannelCore> channel, int end)
    : channel_(std::move(channel)), end_(end) {
  channel_->ends[end_] = this;
}

MessagePort::~MessagePort() {
  if (channel_ && channel_->ends[end_] == this)
    channel_->ends[end_] = nullptr;
}

void MessagePort::CreatePair(scoped_refptr<MessagePort>* first,
                             scoped_refptr<MessagePort>* second) {
  scoped_refptr<MessageChannelCore> channel(new MessageChannelCore());
  *first = scoped_refptr<MessagePort>(new MessagePort(channel, 0));
  *second = scoped_refptr<MessagePort>(new MessagePort(channel, 1));
}

void MessagePort::Trace(ScriptWrappableVisitor& visitor) const {
  EventTarget::Trace(visitor);
  // Reaching one end keeps the other (and its listeners) alive.
  if (MessagePort* peer = Peer())
    visitor.Trace(peer);
  for (const Message& m : queue_) {
    for (const auto& port : m.ports)
      visitor.Trace(port.get());
  }
}

MessagePort* MessagePort::Peer() const {
  if (!channel_ || closed_)
    return nullptr;
  return channel_->ends[1 - end_];
}

void MessagePort::PostMessage(std::vector<uint8_t> data,
                              std::vector<scoped_refptr<MessagePort>> ports,
                              ExceptionState& es) {
  for (size_t i = 0; i < ports.size(); ++i) {
    const auto& port = ports[i];
    if (port.get() == this || port.get() == Peer() || !port->IsEntangled()) {
      es.ThrowDOMException(
          DOMExceptionCode::kDataCloneError,
          "Port at index " + std::to_string(i) + " is " +
              (port.get() == this ? "the source port"
                                  : port.get() == Peer() ? "the target port"
                                                         : "already closed or transferred") +
              ".");
      return;
    }
  }
  // Ports move with the message: new objects in their channels' places.
  std::vector<scoped_refptr<MessagePort>> moved;
  for (const auto& port : ports)
    moved.push_back(port->Transfer());
  MessagePort* peer = Peer();
  if (!peer)
    return;
  peer->Enqueue({std::move(data), std::move(moved)});
}

scoped_refptr<MessagePort> MessagePort::Transfer() {
  scoped_refptr<MessagePort> replacement(new MessagePort(channel_, end_));
  replacement->queue_ = std::move(queue_);
  queue_.clear();
  closed_ = true;
  channel_ = nullptr;
  return replacement;
}

void MessagePort::Enqueue(Message message) {
  queue_.push_back(std::move(message));
  if (started_)
    ScheduleDelivery();
}

void MessagePort::start() {
  if (started_ || closed_)
    return;
  started_ = true;
  if (!queue_.empty())
    ScheduleDelivery();
}

void MessagePort::close() {
  closed_ = true;
  queue_.clear();
  if (channel_) {
    if (channel_->ends[end_] == this)
      channel_->ends[end_] = nullptr;
    channel_ = nullptr;
  }
}

void MessagePort::ScheduleDelivery() {
  if (delivery_scheduled_ || !base::SingleThreadTaskRunner::HasCurrentDefault())
    return;
  delivery_scheduled_ = true;
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](scoped_refptr<MessagePort> port) { port->Deliver(); },
                     scoped_refptr<MessagePort>(this)));
}

void MessagePort::Deliver() {
  delivery_scheduled_ = false;
  // One message per task, as browsers do.
  if (closed_ || !started_ || queue_.empty())
    return;
  Message message = std::move(queue_.front());
  queue_.pop_front();
  MessageEventInit init;
  for (auto& port : message.ports)
    init.ports.push_back(port);
  scoped_refptr<MessageEvent> event = MessageEvent::Create("message", std::move(init));
  event->SetTrusted(true);
  event->serialized_data() = std::move(message.data);
  DispatchEvent(*event);
  if (!queue_.empty())
    ScheduleDelivery();
}

MessageChannel::MessageChannel() {
  MessagePort::CreatePair(&port1_, &port2_);
}

scoped_refptr<MessageChannel> MessageChannel::Create() {
  return scoped_refptr<MessageChannel>(new MessageChannel());
}

void MessageChannel::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(port1_.get());
  visitor.Trace(port2_.get());
}

}  // namespace blink
