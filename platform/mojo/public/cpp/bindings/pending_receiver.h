#ifndef MOJO_PUBLIC_CPP_BINDINGS_PENDING_RECEIVER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_PENDING_RECEIVER_H_

#include <stdint.h>

#include <string>
#include <utility>

#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "mojo/public/cpp/bindings/lib/control_message.h"
#include "mojo/public/cpp/system/message_pipe.h"

namespace mojo {

template <typename Interface>
class PendingRemote;

// The receiving end of an interface pipe that is not bound yet. Messages
// sent by the remote wait in the pipe until it is bound to a
// Receiver<Interface>. `Interface` may be incomplete unless converting
// from or to a GenericPendingReceiver.
template <typename Interface>
class PendingReceiver {
 public:
  PendingReceiver() = default;
  explicit PendingReceiver(ScopedMessagePipeHandle pipe)
      : pipe_(std::move(pipe)) {}
  // Takes the pipe when the generic receiver is for this interface; stays
  // invalid otherwise (and `other` keeps its pipe).
  explicit PendingReceiver(GenericPendingReceiver&& other)
      : pipe_(other.PassPipeIfNameIs(Interface::Name_)) {}
  PendingReceiver(PendingReceiver&& other) noexcept = default;
  PendingReceiver& operator=(PendingReceiver&& other) noexcept = default;
  PendingReceiver(const PendingReceiver&) = delete;
  PendingReceiver& operator=(const PendingReceiver&) = delete;
  ~PendingReceiver() = default;

  bool is_valid() const { return pipe_.is_valid(); }
  explicit operator bool() const { return is_valid(); }

  void reset() { pipe_.reset(); }
  // Closes the pipe, telling the remote why.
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
  [[nodiscard]] ScopedMessagePipeHandle PassPipe() { return std::move(pipe_); }

  // Makes a new pipe, keeps one end and returns the other as the remote.
  [[nodiscard]] PendingRemote<Interface> InitWithNewPipeAndPassRemote();

 private:
  ScopedMessagePipeHandle pipe_;
};

// Converts to an invalid PendingReceiver of any interface.
class NullReceiver {
 public:
  template <typename Interface>
  operator PendingReceiver<Interface>() const {
    return PendingReceiver<Interface>();
  }
};

}  // namespace mojo

#include "mojo/public/cpp/bindings/pending_remote.h"

namespace mojo {

template <typename Interface>
PendingRemote<Interface>
PendingReceiver<Interface>::InitWithNewPipeAndPassRemote() {
  MessagePipe pipe;
  pipe_ = std::move(pipe.handle0);
  return PendingRemote<Interface>(std::move(pipe.handle1), 0);
}

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_PENDING_RECEIVER_H_
