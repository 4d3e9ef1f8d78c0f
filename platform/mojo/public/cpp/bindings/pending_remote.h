#ifndef MOJO_PUBLIC_CPP_BINDINGS_PENDING_REMOTE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_PENDING_REMOTE_H_

#include <stdint.h>

#include <string>
#include <utility>

#include "mojo/public/cpp/bindings/lib/control_message.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {

template <typename Interface>
class PendingReceiver;

// The remote end of an interface pipe that is not bound yet: it can be
// moved, sent in a message, and bound to a Remote<Interface> on any
// sequence. `Interface` may be an incomplete type here.
template <typename Interface>
class PendingRemote {
 public:
  PendingRemote() = default;
  PendingRemote(ScopedMessagePipeHandle pipe, uint32_t version)
      : pipe_(std::move(pipe)), version_(version) {}
  PendingRemote(PendingRemote&& other) noexcept
      : pipe_(std::move(other.pipe_)),
        version_(std::exchange(other.version_, 0)) {}
  PendingRemote& operator=(PendingRemote&& other) noexcept {
    pipe_ = std::move(other.pipe_);
    version_ = std::exchange(other.version_, 0);
    return *this;
  }
  PendingRemote(const PendingRemote&) = delete;
  PendingRemote& operator=(const PendingRemote&) = delete;
  ~PendingRemote() = default;

  bool is_valid() const { return pipe_.is_valid(); }
  explicit operator bool() const { return is_valid(); }

  void reset() {
    pipe_.reset();
    version_ = 0;
  }
  // Closes the pipe, telling the receiver why.
  void ResetWithReason(uint32_t custom_reason, const std::string& description) {
    if (pipe_.is_valid()) {
      Message message =
          internal::BuildDisconnectReasonMessage(custom_reason, description);
      std::vector<uint8_t> bytes = message.TakeData();
      WriteMessageRaw(pipe_.get(), bytes.data(), bytes.size(), {});
    }
    reset();
  }

  const ScopedMessagePipeHandle& pipe() const { return pipe_; }
  [[nodiscard]] ScopedMessagePipeHandle PassPipe() {
    version_ = 0;
    return std::move(pipe_);
  }

  uint32_t version() const { return version_; }
  void set_version(uint32_t version) { version_ = version; }

  // Makes a new pipe, keeps one end and returns the other as the receiver.
  [[nodiscard]] PendingReceiver<Interface> InitWithNewPipeAndPassReceiver();

 private:
  ScopedMessagePipeHandle pipe_;
  uint32_t version_ = 0;
};

// Converts to an invalid PendingRemote of any interface.
class NullRemote {
 public:
  template <typename Interface>
  operator PendingRemote<Interface>() const {
    return PendingRemote<Interface>();
  }
};

}  // namespace mojo

#include "mojo/public/cpp/bindings/pending_receiver.h"

namespace mojo {

template <typename Interface>
PendingReceiver<Interface>
PendingRemote<Interface>::InitWithNewPipeAndPassReceiver() {
  MessagePipe pipe;
  pipe_ = std::move(pipe.handle0);
  version_ = 0;
  return PendingReceiver<Interface>(std::move(pipe.handle1));
}

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_PENDING_REMOTE_H_
