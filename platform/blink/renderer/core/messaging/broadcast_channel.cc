/*
 * Passes messages between channels of the same name and origin within this process. Create lists a
 * channel in a process-wide vector and attaches it to its window; PostSerialized scans the vector
 * and posts one task per match, and Deliver fires the event at the receiver. The vector holds raw
 * pointers, so close(), the window's callback and the destructor all take the channel out. No lock
 * guards it, so these calls belong on one thread.
 */
#include "blink/renderer/core/messaging/broadcast_channel.h"

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/core/frame/local_dom_window.h"

namespace blink {

namespace {

// Every open channel of the process, in the order they were made.
std::vector<BroadcastChannel*>& OpenChannels() {
  static std::vector<BroadcastChannel*> channels;
  return channels;
}

}  // namespace

BroadcastChannel::BroadcastChannel(LocalDOMWindow* window, std::string name,
                                   std::string origin)
    : window_(window), name_(std::move(name)), origin_(std::move(origin)) {}

BroadcastChannel::~BroadcastChannel() { std::erase(OpenChannels(), this); }

scoped_refptr<BroadcastChannel> BroadcastChannel::Create(
    Document& document, const std::string& name) {
  LocalDOMWindow* window = document.domWindow();
  scoped_refptr<BroadcastChannel> channel(new BroadcastChannel(
      window, name, window ? window->origin() : std::string("null")));
  if (window) {
    OpenChannels().push_back(channel.get());
    // The window keeps an open channel (and so its listeners) alive.
    BroadcastChannel* raw = channel.get();
    // Clearing window_ keeps a later close() or a pending Deliver from using a window that is
    // gone.
    window->SetAttachment(raw, channel, [raw] {
      raw->window_ = nullptr;
      raw->closed_ = true;
      std::erase(OpenChannels(), raw);
    });
  } else {
    // With no window to hold it or receive events, the channel starts closed and posting throws.
    channel->closed_ = true;
  }
  return channel;
}

void BroadcastChannel::close() {
  if (closed_) return;
  closed_ = true;
  std::erase(OpenChannels(), this);
  // Comes last: the window may hold the last reference, so members must not be touched afterwards.
  if (window_) window_->RemoveAttachment(this);
}

void BroadcastChannel::PostSerialized(std::vector<uint8_t> data,
                                      ExceptionState& es) {
  if (closed_) {
    es.ThrowDOMException(DOMExceptionCode::kInvalidStateError,
                         "Channel is closed");
    return;
  }
  // Opaque origins are each their own: nobody else shares them.
  if (origin_ == "null") return;
  // One read-only buffer serves all the tasks, so posting does not copy the data per receiver.
  auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(data));
  for (BroadcastChannel* other : OpenChannels()) {
    if (other == this || other->name_ != name_ || other->origin_ != origin_)
      continue;
    // The task's reference keeps the receiver alive until delivery, even if it closes meanwhile.
    scoped_refptr<BroadcastChannel> target(other);
    base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, base::BindOnce(
                       [](scoped_refptr<BroadcastChannel> target,
                          std::shared_ptr<const std::vector<uint8_t>> data,
                          std::string origin) { target->Deliver(*data, origin); },
                       std::move(target), shared, origin_));
  }
}

void BroadcastChannel::Deliver(const std::vector<uint8_t>& data,
                               const std::string& origin) {
  // The channel may have closed since the message was posted; the message is then dropped.
  if (closed_ || !window_) return;
  MessageEventInit init;
  init.origin = origin;
  scoped_refptr<MessageEvent> event =
      MessageEvent::Create("message", std::move(init));
  event->SetTrusted(true);
  event->serialized_data() = data;
  DispatchEvent(*event);
}

}  // namespace blink
