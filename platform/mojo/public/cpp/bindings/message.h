#ifndef MOJO_PUBLIC_CPP_BINDINGS_MESSAGE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_MESSAGE_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/lib/buffer.h"
#include "mojo/public/cpp/bindings/scoped_interface_endpoint_handle.h"
#include "mojo/public/cpp/system/handle.h"

namespace mojo {

namespace internal {
class MultiplexRouter;
}

// Header flags.
inline constexpr uint32_t kMessageExpectsResponse = 1 << 0;
inline constexpr uint32_t kMessageIsResponse = 1 << 1;
inline constexpr uint32_t kMessageIsSync = 1 << 2;

namespace internal {

// Every message starts with this header; the parameter struct follows at
// `num_bytes`.
struct MessageHeader {
  uint32_t num_bytes;  // kMessageHeaderSize
  uint32_t version;    // kMessageHeaderVersion
  // 0: the pipe's main interface. Kept for multiplexing several interfaces
  // over one pipe.
  uint32_t interface_id;
  // The message id of the method.
  uint32_t name;
  uint32_t flags;
  uint32_t reserved;
  // Pairs a response with its request; 0 for messages without a reply.
  uint64_t request_id;
};
static_assert(sizeof(MessageHeader) == 32);

inline constexpr uint32_t kMessageHeaderSize = sizeof(MessageHeader);
inline constexpr uint32_t kMessageHeaderVersion = 1;

}  // namespace internal

using ReportBadMessageCallback =
    base::OnceCallback<void(const std::string& error)>;

// One message: header, parameter struct (the payload) and handles. Built
// by a proxy through internal::Serializer, or wrapped around received bytes.
// Move-only; a default-constructed message is null.
class Message {
 public:
  Message();
  // A new message with the header filled in and no payload yet.
  Message(uint32_t name, uint32_t flags);
  Message(Message&& other) noexcept;
  Message& operator=(Message&& other) noexcept;
  Message(const Message&) = delete;
  Message& operator=(const Message&) = delete;
  ~Message();

  // Wraps received bytes. Returns a null message (and fills `error`) when
  // the bytes do not start with a well-formed header.
  static Message CreateFromReceivedData(std::vector<uint8_t> bytes,
                                        std::vector<ScopedHandle> handles,
                                        std::string* error);

  bool IsNull() const { return buffer_.size() == 0; }

  const internal::MessageHeader* header() const {
    return buffer_.Get<internal::MessageHeader>(0);
  }
  internal::MessageHeader* mutable_header() {
    return buffer_.Get<internal::MessageHeader>(0);
  }

  uint32_t name() const { return header()->name; }
  uint32_t flags() const { return header()->flags; }
  void set_flags(uint32_t flags) { mutable_header()->flags = flags; }
  bool has_flag(uint32_t flag) const { return !!(flags() & flag); }
  uint32_t interface_id() const { return header()->interface_id; }
  void set_interface_id(uint32_t id) { mutable_header()->interface_id = id; }
  uint64_t request_id() const { return header()->request_id; }
  void set_request_id(uint64_t id) { mutable_header()->request_id = id; }

  const uint8_t* data() const { return buffer_.data(); }
  size_t data_num_bytes() const { return buffer_.size(); }

  const uint8_t* payload() const;
  uint8_t* mutable_payload();
  size_t payload_num_bytes() const;

  // Where proxies lay out the parameter struct (right after the header).
  internal::Buffer* payload_buffer() { return &buffer_; }

  const std::vector<ScopedHandle>& handles() const { return handles_; }
  std::vector<ScopedHandle>* mutable_handles() { return &handles_; }

  // Associated interface ends the message gives the other side; they go
  // when the router of the pipe sends it (the message holds them till
  // then, and closes them when it is dropped unsent).
  std::vector<ScopedInterfaceEndpointHandle>* mutable_associated_endpoints() {
    return &associated_endpoints_;
  }
  // The router a received message came through; null for a pipe of its
  // own, which cannot carry associated ends.
  internal::MultiplexRouter* receiving_router() const {
    return receiving_router_;
  }
  void set_receiving_router(internal::MultiplexRouter* router) {
    receiving_router_ = router;
  }

  // Move the bytes (the message is null afterwards) and the handles out,
  // for sending.
  std::vector<uint8_t> TakeData() { return buffer_.Take(); }
  std::vector<ScopedHandle> TakeHandles();

  // Reports this received message as bad: logs, tells the process-wide
  // handler (SetDefaultProcessErrorHandler) and has the pipe it came from
  // closed. Only the first report of a message counts.
  void NotifyBadMessage(const std::string& error);
  bool bad_message_reported() const { return bad_message_reported_; }

  // Set by the pipe reader: how to close the pipe this message came from.
  void set_bad_message_handler(
      base::RepeatingCallback<void(const std::string&)> handler) {
    bad_message_handler_ = std::move(handler);
  }
  ReportBadMessageCallback GetBadMessageCallback();

 private:
  internal::Buffer buffer_;
  std::vector<ScopedHandle> handles_;
  std::vector<ScopedInterfaceEndpointHandle> associated_endpoints_;
  internal::MultiplexRouter* receiving_router_ = nullptr;
  base::RepeatingCallback<void(const std::string&)> bad_message_handler_;
  bool bad_message_reported_ = false;
};

// Something messages can be given to: a pipe (to send them) or a stub (to
// dispatch them). Returns false to reject the message.
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  virtual bool Accept(Message* message) = 0;
};

// A responder: where the reply to one request goes.
class MessageReceiverWithStatus : public MessageReceiver {
 public:
  // Whether the pipe the reply would travel on is still open.
  virtual bool IsConnected() = 0;
};

// The sending side of an interface: a request with a reply comes with the
// receiver of that reply.
class MessageReceiverWithResponder : public MessageReceiver {
 public:
  virtual bool AcceptWithResponder(
      Message* message,
      std::unique_ptr<MessageReceiver> responder) = 0;
};

// The dispatching side (a stub): a request that expects a reply comes with
// its responder.
class MessageReceiverWithResponderStatus : public MessageReceiver {
 public:
  virtual bool AcceptWithResponder(
      Message* message,
      std::unique_ptr<MessageReceiverWithStatus> responder) = 0;
};

// Reports the message being dispatched on this thread as bad (see
// Message::NotifyBadMessage). Outside a dispatch it only logs.
void ReportBadMessage(const std::string& error);

// A callback that reports the message being dispatched now, later (for
// example once an asynchronous check has failed). Outside a dispatch it
// only logs when run.
ReportBadMessageCallback GetBadMessageCallback();

// Told of every bad message of the process (validation failures and
// ReportBadMessage()). Without one, bad messages are only logged. Pass a
// null callback to remove it.
void SetDefaultProcessErrorHandler(
    base::RepeatingCallback<void(const std::string&)> handler);

namespace internal {

// Logs and tells the process-wide handler; for bad data that is not (yet) a
// message, such as a malformed frame on a pipe.
void ReportBadMessageToProcess(const std::string& error);

// Marks the message being dispatched on this thread, for ReportBadMessage().
class MessageDispatchContext {
 public:
  explicit MessageDispatchContext(Message* message);
  MessageDispatchContext(const MessageDispatchContext&) = delete;
  MessageDispatchContext& operator=(const MessageDispatchContext&) = delete;
  ~MessageDispatchContext();

  static MessageDispatchContext* current();
  Message* message() { return message_; }

 private:
  MessageDispatchContext* const outer_;
  Message* const message_;
};

}  // namespace internal

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_MESSAGE_H_
