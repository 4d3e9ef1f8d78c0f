#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_RESPONSE_FORWARDER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_RESPONSE_FORWARDER_H_

#include <memory>
#include <utility>

#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/message.h"

namespace mojo {
namespace internal {

// The receiver of one reply on the calling side: hands the (validated)
// reply to `read`, which decodes it and runs the caller's callback, and
// returns false when the reply could not be decoded.
class ResponseForwarder : public MessageReceiver {
 public:
  explicit ResponseForwarder(base::OnceCallback<bool(Message*)> read)
      : read_(std::move(read)) {}
  bool Accept(Message* message) override {
    return read_ && std::move(read_).Run(message);
  }

 private:
  base::OnceCallback<bool(Message*)> read_;
};

inline std::unique_ptr<MessageReceiver> MakeResponseForwarder(
    base::OnceCallback<bool(Message*)> read) {
  return std::make_unique<ResponseForwarder>(std::move(read));
}

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_RESPONSE_FORWARDER_H_
