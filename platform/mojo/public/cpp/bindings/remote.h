#ifndef MOJO_PUBLIC_CPP_BINDINGS_REMOTE_H_
#define MOJO_PUBLIC_CPP_BINDINGS_REMOTE_H_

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
#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_remote.h"

namespace mojo {

// The calling end of an interface pipe. Calls go through operator-> and
// are serialized by the interface's proxy; replies come back as callbacks
// on the sequence the Remote is bound on.
//
// An interface `I` provides: `I::Name_` (its qualified name),
// `I::Version_`, `I::Proxy_` (constructed from a
// MessageReceiverWithResponder*), `I::Stub_` (a
// MessageReceiverWithResponderStatus with set_sink(I*)), and the static
// validators `I::ValidateRequest_` and `I::ValidateResponse_`
// (internal::MessageValidator).
template <typename Interface>
class Remote : public internal::EndpointClientHolder {
 public:
  using InterfaceType = Interface;
  using PendingType = PendingRemote<Interface>;

  Remote() = default;
  explicit Remote(PendingRemote<Interface> pending_remote,
                  scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    Bind(std::move(pending_remote), std::move(runner));
  }
  Remote(Remote&& other) noexcept = default;
  Remote& operator=(Remote&& other) noexcept = default;
  Remote(const Remote&) = delete;
  Remote& operator=(const Remote&) = delete;
  // Closes the pipe; the receiver sees a disconnect with reason 0.
  ~Remote() = default;

  // False once the pipe was found closed (or broken), which is noticed
  // asynchronously.
  bool is_connected() const {
    return is_bound() && !endpoint_client_->encountered_error();
  }

  Interface* get() const {
    CHECK(is_bound()) << "call on an unbound Remote<" << Interface::Name_
                      << ">";
    return proxy_.get();
  }
  Interface* operator->() const { return get(); }
  Interface& operator*() const { return *get(); }

  void reset() {
    proxy_.reset();
    endpoint_client_.reset();
    version_ = 0;
  }
  // Closes the pipe; the receiver's with-reason handler gets the values.
  void ResetWithReason(uint32_t custom_reason, const std::string& description) {
    CloseWithReason(custom_reason, description);
    reset();
  }

  // Binds to a new pipe and returns its other end. Calls made right away
  // wait in the pipe until the receiver is bound.
  [[nodiscard]] PendingReceiver<Interface> BindNewPipeAndPassReceiver(
      scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    MessagePipe pipe;
    Bind(PendingRemote<Interface>(std::move(pipe.handle0), 0),
         std::move(runner));
    return PendingReceiver<Interface>(std::move(pipe.handle1));
  }

  // An invalid `pending_remote` leaves this unbound.
  void Bind(PendingRemote<Interface> pending_remote,
            scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    reset();
    if (!pending_remote.is_valid())
      return;
    version_ = pending_remote.version();
    endpoint_client_ = std::make_unique<internal::InterfaceEndpointClient>(
        pending_remote.PassPipe(), nullptr, std::move(runner), Interface::Name_,
        nullptr, &Interface::ValidateResponse_);
    proxy_ =
        std::make_unique<typename Interface::Proxy_>(endpoint_client_.get());
  }

  // Unbinds and returns the pipe, for use elsewhere. Pending reply callbacks
  // are dropped.
  [[nodiscard]] PendingRemote<Interface> Unbind() {
    if (!is_bound())
      return PendingRemote<Interface>();
    PendingRemote<Interface> result(endpoint_client_->PassHandle(), version_);
    reset();
    return result;
  }

  uint32_t version() const { return version_; }

 private:
  std::unique_ptr<typename Interface::Proxy_> proxy_;
  uint32_t version_ = 0;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_REMOTE_H_
