#ifndef MOJO_PUBLIC_CPP_BINDINGS_SELF_OWNED_RECEIVER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_SELF_OWNED_RECEIVER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/receiver.h"

namespace mojo {

// A receiver that owns its implementation and deletes both when the remote
// disconnects (or the pipe breaks), or when Close() is called.
template <typename Interface>
class SelfOwnedReceiver {
 public:
  // Null when `receiver` is invalid (`impl` is then deleted at once).
  static base::WeakPtr<SelfOwnedReceiver> Create(
      std::unique_ptr<Interface> impl,
      PendingReceiver<Interface> receiver,
      scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    if (!receiver.is_valid())
      return nullptr;
    auto* self = new SelfOwnedReceiver(std::move(impl), std::move(receiver),
                                       std::move(runner));
    return self->weak_factory_.GetWeakPtr();
  }

  SelfOwnedReceiver(const SelfOwnedReceiver&) = delete;
  SelfOwnedReceiver& operator=(const SelfOwnedReceiver&) = delete;

  Interface* impl() const { return impl_.get(); }

  // Run, before the deletion, on disconnect.
  void set_connection_error_handler(base::OnceClosure handler) {
    error_handler_ = std::move(handler);
    error_with_reason_handler_.Reset();
  }
  void set_connection_error_with_reason_handler(
      ConnectionErrorWithReasonCallback handler) {
    error_with_reason_handler_ = std::move(handler);
    error_handler_.Reset();
  }

  // Close the pipe and delete this (without running the handlers).
  void Close() { delete this; }
  void ResetWithReason(uint32_t custom_reason, const std::string& description) {
    receiver_.ResetWithReason(custom_reason, description);
    delete this;
  }

  void FlushForTesting() { receiver_.FlushForTesting(); }

 private:
  SelfOwnedReceiver(std::unique_ptr<Interface> impl,
                    PendingReceiver<Interface> receiver,
                    scoped_refptr<base::SequencedTaskRunner> runner)
      : impl_(std::move(impl)), receiver_(impl_.get()) {
    receiver_.Bind(std::move(receiver), std::move(runner));
    receiver_.set_disconnect_with_reason_handler(base::BindOnce(
        &SelfOwnedReceiver::OnDisconnect, base::Unretained(this)));
  }
  ~SelfOwnedReceiver() = default;

  void OnDisconnect(uint32_t custom_reason, const std::string& description) {
    if (error_handler_)
      std::move(error_handler_).Run();
    else if (error_with_reason_handler_)
      std::move(error_with_reason_handler_).Run(custom_reason, description);
    delete this;
  }

  std::unique_ptr<Interface> impl_;
  Receiver<Interface> receiver_;
  base::OnceClosure error_handler_;
  ConnectionErrorWithReasonCallback error_with_reason_handler_;
  base::WeakPtrFactory<SelfOwnedReceiver> weak_factory_{this};
};

template <typename Interface>
using SelfOwnedReceiverRef = base::WeakPtr<SelfOwnedReceiver<Interface>>;

// Binds `impl` to `receiver` for as long as the remote stays connected.
template <typename Interface, typename Impl>
SelfOwnedReceiverRef<Interface> MakeSelfOwnedReceiver(
    std::unique_ptr<Impl> impl,
    PendingReceiver<Interface> receiver,
    scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
  return SelfOwnedReceiver<Interface>::Create(
      std::unique_ptr<Interface>(std::move(impl)), std::move(receiver),
      std::move(runner));
}

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_SELF_OWNED_RECEIVER_H_
