/*
 * Builds outgoing messages, checks and wraps received bytes, and routes reports of bad messages. A
 * report is logged, given to the process-wide handler and then to the handler stored in the
 * message. Dispatch contexts form a per-thread chain, through which the free reporting functions
 * find the current message without being handed it. The process-wide handler is shared by all
 * threads, so a mutex guards it.
 */
#include "mojo/public/cpp/bindings/message.h"

#include <mutex>
#include <utility>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/no_destructor.h"

namespace mojo {

namespace {

struct ProcessErrorHandler {
  std::mutex lock;
  base::RepeatingCallback<void(const std::string&)> handler;
};

ProcessErrorHandler& GetProcessErrorHandler() {
  static base::NoDestructor<ProcessErrorHandler> handler;
  return *handler;
}

void ReportToProcess(const std::string& error) {
  LOG(ERROR) << "bad message: " << error;
  // The handler is copied under the lock but run after its release: one that calls
  // SetDefaultProcessErrorHandler() would otherwise deadlock on this non-recursive mutex. A thread
  // may therefore still run the old handler just after it was replaced.
  base::RepeatingCallback<void(const std::string&)> handler;
  {
    ProcessErrorHandler& state = GetProcessErrorHandler();
    std::lock_guard<std::mutex> guard(state.lock);
    handler = state.handler;
  }
  if (handler)
    handler.Run(error);
}

thread_local internal::MessageDispatchContext* g_current_dispatch = nullptr;

}  // namespace

Message::Message() = default;

Message::Message(uint32_t name, uint32_t flags) {
  buffer_.Reserve(256);
  // This has to be the first allocation, because header() reads the header at offset 0.
  const size_t offset = buffer_.Allocate(sizeof(internal::MessageHeader));
  internal::MessageHeader* header =
      buffer_.Get<internal::MessageHeader>(offset);
  header->num_bytes = internal::kMessageHeaderSize;
  header->version = internal::kMessageHeaderVersion;
  header->name = name;
  header->flags = flags;
}

Message::Message(Message&& other) noexcept = default;
Message& Message::operator=(Message&& other) noexcept = default;
Message::~Message() = default;

// static
Message Message::CreateFromReceivedData(std::vector<uint8_t> bytes,
                                        std::vector<ScopedHandle> handles,
                                        std::string* error) {
  Message message;
  // The size check comes first because the header fields read below must lie inside the received
  // bytes.
  if (bytes.size() < sizeof(internal::MessageHeader)) {
    *error = "message shorter than its header";
    return message;
  }
  const auto* header =
      reinterpret_cast<const internal::MessageHeader*>(bytes.data());
  // The sender chooses num_bytes, and payload() later adds it to the data pointer, so it must
  // cover the header, be a multiple of 8 and stay within the bytes. With 40 bytes received, 32 and
  // 40 pass (40 leaves an empty payload), while 24, 36 and 48 fail.
  if (header->num_bytes < internal::kMessageHeaderSize ||
      header->num_bytes % 8 || header->num_bytes > bytes.size()) {
    *error = "malformed message header";
    return message;
  }
  message.buffer_ = internal::Buffer(std::move(bytes));
  message.handles_ = std::move(handles);
  return message;
}

const uint8_t* Message::payload() const {
  return buffer_.data() + header()->num_bytes;
}

uint8_t* Message::mutable_payload() {
  return buffer_.data() + header()->num_bytes;
}

size_t Message::payload_num_bytes() const {
  return buffer_.size() - header()->num_bytes;
}

std::vector<ScopedHandle> Message::TakeHandles() {
  std::vector<ScopedHandle> handles = std::move(handles_);
  handles_ = std::vector<ScopedHandle>();
  return handles;
}

void Message::NotifyBadMessage(const std::string& error) {
  if (bad_message_reported_)
    return;
  // Set before any handler runs, so a handler that reports this message again returns at once
  // instead of recursing.
  bad_message_reported_ = true;
  ReportToProcess(error);
  if (bad_message_handler_)
    bad_message_handler_.Run(error);
}

ReportBadMessageCallback Message::GetBadMessageCallback() {
  // Binds a copy of the handler, not the message, so the callback can run after the message is
  // gone.
  return base::BindOnce(
      [](base::RepeatingCallback<void(const std::string&)> handler,
         const std::string& error) {
        ReportToProcess(error);
        if (handler)
          handler.Run(error);
      },
      bad_message_handler_);
}

void ReportBadMessage(const std::string& error) {
  internal::MessageDispatchContext* context =
      internal::MessageDispatchContext::current();
  if (!context) {
    LOG(ERROR) << "ReportBadMessage outside of a message dispatch: " << error;
    return;
  }
  context->message()->NotifyBadMessage(error);
}

ReportBadMessageCallback GetBadMessageCallback() {
  internal::MessageDispatchContext* context =
      internal::MessageDispatchContext::current();
  if (!context) {
    return base::BindOnce([](const std::string& error) {
      LOG(ERROR) << "bad message reported outside of a dispatch: " << error;
    });
  }
  return context->message()->GetBadMessageCallback();
}

void SetDefaultProcessErrorHandler(
    base::RepeatingCallback<void(const std::string&)> handler) {
  ProcessErrorHandler& state = GetProcessErrorHandler();
  std::lock_guard<std::mutex> guard(state.lock);
  state.handler = std::move(handler);
}

namespace internal {

void ReportBadMessageToProcess(const std::string& error) {
  ReportToProcess(error);
}

// Contexts nest: if dispatching A leads to dispatching B on the same thread, current() gives B
// until its context ends, then A again. They must end in reverse order, on the thread that made
// them.
MessageDispatchContext::MessageDispatchContext(Message* message)
    : outer_(g_current_dispatch), message_(message) {
  g_current_dispatch = this;
}

MessageDispatchContext::~MessageDispatchContext() {
  g_current_dispatch = outer_;
}

// static
MessageDispatchContext* MessageDispatchContext::current() {
  return g_current_dispatch;
}

}  // namespace internal

}  // namespace mojo
