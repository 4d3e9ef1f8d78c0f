#ifndef MOJO_PUBLIC_CPP_BINDINGS_RECEIVER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_RECEIVER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>

#include "base/check.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"
#include "mojo/public/cpp/bindings/lib/endpoint_client_holder.h"
#include "mojo/public/cpp/bindings/message.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"

namespace mojo {

// The implementing end of an interface pipe: validates each incoming
// message, dispatches it to `impl` through the interface's stub, and sends
// the replies. `impl` must outlive the binding. Not movable (the stub's
// address is in use while bound).
template <typename Interface>
class Receiver : public internal::ReceiverClientHolder {
 public:
  explicit Receiver(Interface* impl) : impl_(impl) { stub_.set_sink(impl_); }
  Receiver(Interface* impl,
           PendingReceiver<Interface> pending_receiver,
           scoped_refptr<base::SequencedTaskRunner> runner = nullptr)
      : Receiver(impl) {
    Bind(std::move(pending_receiver), std::move(runner));
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  // Closes the pipe; the remote sees a disconnect with reason 0.
  ~Receiver() = default;

  void reset() { endpoint_client_.reset(); }
  // Closes the pipe; the remote's with-reason handler gets the values.
  void ResetWithReason(uint32_t custom_reason, const std::string& description) {
    CloseWithReason(custom_reason, description);
    reset();
  }

  [[nodiscard]] PendingRemote<Interface> BindNewPipeAndPassRemote(
      scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    MessagePipe pipe;
    Bind(PendingReceiver<Interface>(std::move(pipe.handle0)),
         std::move(runner));
    return PendingRemote<Interface>(std::move(pipe.handle1),
                                    Interface::Version_);
  }

  // An invalid `pending_receiver` leaves this unbound.
  void Bind(PendingReceiver<Interface> pending_receiver,
            scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    reset();
    if (!pending_receiver.is_valid())
      return;
    endpoint_client_ = std::make_unique<internal::InterfaceEndpointClient>(
        pending_receiver.PassPipe(), &stub_, std::move(runner),
        Interface::Name_, &Interface::ValidateRequest_, nullptr);
  }

  // Unbinds and returns the pipe; messages not yet read stay in it.
  [[nodiscard]] PendingReceiver<Interface> Unbind() {
    if (!is_bound())
      return PendingReceiver<Interface>();
    PendingReceiver<Interface> result(endpoint_client_->PassHandle());
    reset();
    return result;
  }

  void SetFilter(std::unique_ptr<MessageFilter> filter) {
    DCHECK(is_bound());
    if (endpoint_client_)
      endpoint_client_->SetFilter(std::move(filter));
  }

  Interface* impl() const { return impl_; }

 private:
  Interface* const impl_;
  typename Interface::Stub_ stub_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_RECEIVER_H_
