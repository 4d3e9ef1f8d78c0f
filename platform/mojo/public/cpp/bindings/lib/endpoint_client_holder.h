#ifndef MOJO_PUBLIC_CPP_BINDINGS_LIB_ENDPOINT_CLIENT_HOLDER_H_
#define MOJO_PUBLIC_CPP_BINDINGS_LIB_ENDPOINT_CLIENT_HOLDER_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <utility>

#include "base/check.h"
#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/interface_endpoint_client.h"

namespace mojo {
namespace internal {

// What remotes and receivers of both kinds share: the endpoint client and
// the calls that only pass through to it.
class EndpointClientHolder {
 public:
  bool is_bound() const { return !!endpoint_client_; }
  explicit operator bool() const { return is_bound(); }

  // Run when the other end closes (or the connection breaks, a bad message
  // included); not after a local reset. The handler may destroy the owner.
  void set_disconnect_handler(base::OnceClosure handler) {
    DCHECK(is_bound());
    if (endpoint_client_)
      endpoint_client_->set_disconnect_handler(std::move(handler));
  }
  // The same, with the reason the other end gave (0 and "" for none).
  void set_disconnect_with_reason_handler(
      ConnectionErrorWithReasonCallback handler) {
    DCHECK(is_bound());
    if (endpoint_client_) {
      endpoint_client_->set_disconnect_with_reason_handler(std::move(handler));
    }
  }

  // See InterfaceEndpointClient::FlushForTesting().
  void FlushForTesting() {
    if (endpoint_client_)
      endpoint_client_->FlushForTesting();
  }

  InterfaceEndpointClient* internal_state() const {
    return endpoint_client_.get();
  }

 protected:
  EndpointClientHolder() = default;
  EndpointClientHolder(EndpointClientHolder&&) noexcept = default;
  EndpointClientHolder& operator=(EndpointClientHolder&&) noexcept = default;
  ~EndpointClientHolder() = default;

  // Tells the other end why, then closes.
  void CloseWithReason(uint32_t custom_reason, const std::string& description) {
    if (endpoint_client_)
      endpoint_client_->CloseWithReason(custom_reason, description);
  }

  std::unique_ptr<InterfaceEndpointClient> endpoint_client_;
};

// What the receivers of both kinds add.
class ReceiverClientHolder : public EndpointClientHolder {
 public:
  // While paused, messages wait, in order; so does the notice of a
  // disconnect.
  void Pause() {
    if (endpoint_client_)
      endpoint_client_->PauseIncomingMethodCallProcessing();
  }
  void Resume() {
    if (endpoint_client_)
      endpoint_client_->ResumeIncomingMethodCallProcessing();
  }

  // Only during a call on this receiver: reports the current message as bad
  // (closing its pipe).
  void ReportBadMessage(const std::string& error) {
    mojo::ReportBadMessage(error);
  }
  ReportBadMessageCallback GetBadMessageCallback() {
    return mojo::GetBadMessageCallback();
  }

 protected:
  ReceiverClientHolder() = default;
  ~ReceiverClientHolder() = default;
};

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_LIB_ENDPOINT_CLIENT_HOLDER_H_
