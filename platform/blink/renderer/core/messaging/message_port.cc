/*
 * Ties script-visible ports to mojo pipes. PostMessage checks the transferred ports and the sizes,
 * then sends the data and the ports' descriptors as one wire message; at the receiving end Accept
 * unwraps it and fires a "message" event. Incoming messages are held back until start(). close()
 * and Disentangle() both give up the pipe and leave the port closed for good, and UpdateKeepAlive
 * must follow each change of state so that the root registration matches it.
 */
#include "blink/renderer/core/messaging/message_port.h"

#include <string>
#include <utility>

#include "base/task/single_thread_task_runner.h"
#include "blink/renderer/bindings/core/v8_per_isolate_data.h"
#include "blink/renderer/core/dom/exception_state.h"
#include "blink/renderer/core/events/event.h"
#include "blink/renderer/platform/bindings/script_wrappable_visitor.h"
#include "mojo/public/cpp/bindings/transferable_message.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace blink {

namespace {

// The embedder's stream is the page's format behind a two-byte envelope
// (its version tag and version 19), which readers on every end expect.
constexpr uint8_t kEnvelope[] = {0xFF, 0x13};

// Null when no isolate is current on this thread; callers then skip the root bookkeeping.
V8PerIsolateData* IsolateData() {
  v8::Isolate* isolate = v8::Isolate::GetCurrent();
  return isolate ? V8PerIsolateData::From(isolate) : nullptr;
}

}  // namespace

MessagePort::MessagePort(mojo::MessagePortDescriptor channel)
    : channel_(std::move(channel)) {
  if (!channel_.IsValid() || !channel_.handle().is_valid() ||
      !base::SingleThreadTaskRunner::HasCurrentDefault()) {
    // No pipe (out of descriptors): a port that is closed from the start.
    channel_.Reset();
    closed_ = true;
    return;
  }
  connector_ = std::make_unique<mojo::Connector>(
      channel_.TakeHandleToEntangle(), mojo::Connector::SINGLE_THREADED_SEND,
      base::SingleThreadTaskRunner::GetCurrentDefault(), "message port");
  // Paused before a receiver is set, so that nothing can reach Accept ahead of start().
  connector_->PauseIncomingMethodCallProcessing();
  // The connector keeps a plain pointer to this port, here and in the error handler. That holds
  // because the port owns the connector and destroys it first.
  connector_->set_incoming_receiver(this);
  // The peer went (or sent what is not a port message): this end closes.
  connector_->set_connection_error_handler(
      base::BindOnce([](MessagePort* port) { port->close(); },
                     base::Unretained(this)));
}

MessagePort::~MessagePort() {
  // A root left registered would point at a destroyed port.
  if (kept_alive_) {
    if (V8PerIsolateData* data = IsolateData())
      data->RemoveRoot(this);
  }
  connector_.reset();
  channel_.Reset();
}

scoped_refptr<MessagePort> MessagePort::Create(
    mojo::MessagePortDescriptor channel) {
  return scoped_refptr<MessagePort>(new MessagePort(std::move(channel)));
}

void MessagePort::CreatePair(scoped_refptr<MessagePort>* first,
                             scoped_refptr<MessagePort>* second) {
  mojo::MessagePortDescriptorPair pair;
  *first = Create(pair.TakePort0());
  *second = Create(pair.TakePort1());
}

void MessagePort::PostMessage(std::vector<uint8_t> data,
                              std::vector<scoped_refptr<MessagePort>> ports,
                              ExceptionState& es) {
  // All checks finish before a port is disentangled, so a throw leaves the ports in the list as
  // they were.
  for (size_t i = 0; i < ports.size(); ++i) {
    const auto& port = ports[i];
    const char* state = nullptr;
    if (port.get() == this)
      state = "the source port";
    else if (!port->IsEntangled())
      state = "already closed or transferred";
    // Looks at earlier entries only: for the list A, B, A the match is found at i = 2, j = 0, and
    // index 2 is reported.
    for (size_t j = 0; !state && j < i; ++j) {
      if (ports[j] == port)
        state = "a duplicate";
    }
    if (state) {
      es.ThrowDOMException(DOMExceptionCode::kDataCloneError,
                           "Port at index " + std::to_string(i) + " is " +
                               state + ".");
      return;
    }
  }
  const size_t num_bytes = data.size() + sizeof(kEnvelope);
  // The limit includes the envelope: 100 bytes of data count as 102.
  if (num_bytes > mojo::kMaxEncodedValueBytes) {
    es.ThrowDOMException(DOMExceptionCode::kDataCloneError,
                         mojo::MessageTooLargeError(num_bytes));
    return;
  }
  if (ports.size() > mojo::kMaxTransferredPorts) {
    es.ThrowDOMException(DOMExceptionCode::kDataCloneError,
                         "Too many ports to transfer in one message.");
    return;
  }
  // Ports move with the message even when it reaches nobody.
  mojo::TransferableMessage message;
  // Disentangle closes the local port and yields its descriptor. If this port is itself closed,
  // the return below destroys the message together with the descriptors.
  for (const auto& port : ports)
    message.ports.push_back(port->Disentangle());
  if (!IsEntangled())
    return;
  message.encoded_message.reserve(data.size() + sizeof(kEnvelope));
  message.encoded_message.assign(std::begin(kEnvelope), std::end(kEnvelope));
  message.encoded_message.insert(message.encoded_message.end(), data.begin(),
                                 data.end());
  mojo::Message wire = mojo::SerializeTransferableMessage(std::move(message));
  connector_->Accept(&wire);
}

mojo::MessagePortDescriptor MessagePort::Disentangle() {
  if (!IsEntangled())
    return {};
  // The pipe goes back into the descriptor before the connector is destroyed, so the connector has
  // nothing left to close and the peer sees no disconnect.
  channel_.GiveDisentangledHandle(connector_->PassMessagePipe());
  connector_.reset();
  closed_ = true;
  UpdateKeepAlive();
  return std::move(channel_);
}

void MessagePort::start() {
  if (started_ || !IsEntangled())
    return;
  started_ = true;
  // The root is taken before messages resume, so the port is already held when listeners can run.
  UpdateKeepAlive();
  connector_->ResumeIncomingMethodCallProcessing();
}

void MessagePort::close() {
  // The connector's error handler also ends here, so a port that is already closed must be left
  // alone.
  if (closed_)
    return;
  closed_ = true;
  // Dropping our end tells the peer.
  connector_.reset();
  channel_.Reset();
  UpdateKeepAlive();
}

void MessagePort::UpdateKeepAlive() {
  bool wanted = started_ && IsEntangled();
  // Acting only on a change keeps AddRoot and RemoveRoot paired.
  if (wanted == kept_alive_)
    return;
  V8PerIsolateData* data = IsolateData();
  // kept_alive_ keeps its old value here, so it still tells what was really registered.
  if (!data)
    return;
  kept_alive_ = wanted;
  if (wanted)
    data->AddRoot(this);
  else
    data->RemoveRoot(this);
}

bool MessagePort::Accept(mojo::Message* message) {
  mojo::TransferableMessage transferable;
  // Returning false reports a bad message to the connector, whose error handler closes the port.
  if (!mojo::DeserializeTransferableMessage(message, &transferable))
    return false;
  const std::vector<uint8_t>& bytes = transferable.encoded_message;
  // The size test makes the first two bytes readable. Only the tag is compared, as the version is
  // skipped below whatever its value.
  if (bytes.size() < sizeof(kEnvelope) || bytes[0] != kEnvelope[0])
    return false;
  // A listener may drop the last reference to this port during dispatch.
  scoped_refptr<MessagePort> protect(this);
  MessageEventInit init;
  for (mojo::MessagePortDescriptor& channel : transferable.ports)
    init.ports.push_back(Create(std::move(channel)));
  scoped_refptr<MessageEvent> event =
      MessageEvent::Create("message", std::move(init));
  event->SetTrusted(true);
  // The envelope's version is a varint: skip it, then the page's own
  // header follows.
  size_t offset = 1;
  // Varint bytes have the high bit set except the last. FF 13 stops at once and leaves offset at
  // 2; a version sent as 93 01 would leave it at 3.
  while (offset < bytes.size() && (bytes[offset] & 0x80))
    ++offset;
  ++offset;
  // If the varint runs to the end, offset is size + 1; the clamp then gives an empty payload.
  event->serialized_data().assign(bytes.begin() + std::min(offset, bytes.size()),
                                  bytes.end());
  DispatchEvent(*event);
  return true;
}

MessageChannel::MessageChannel() {
  MessagePort::CreatePair(&port1_, &port2_);
}

scoped_refptr<MessageChannel> MessageChannel::Create() {
  return scoped_refptr<MessageChannel>(new MessageChannel());
}

// Both ports are reported so that the visitor can reach them through the channel.
void MessageChannel::Trace(ScriptWrappableVisitor& visitor) const {
  visitor.Trace(port1_.get());
  visitor.Trace(port2_.get());
}

}  // namespace blink
