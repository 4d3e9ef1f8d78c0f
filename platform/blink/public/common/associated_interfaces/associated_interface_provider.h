#ifndef BLINK_PUBLIC_COMMON_ASSOCIATED_INTERFACES_ASSOCIATED_INTERFACE_PROVIDER_H_
#define BLINK_PUBLIC_COMMON_ASSOCIATED_INTERFACES_ASSOCIATED_INTERFACE_PROVIDER_H_

#include <string>

#include "mojo/public/cpp/bindings/associated_remote.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"
#include "mojo/public/cpp/bindings/scoped_interface_endpoint_handle.h"

namespace blink {

// Asks the other side of a channel for associated interfaces of one frame
// (or process), by name. An interface the other side has no binder for is
// closed there: the remote sees a disconnect, its messages are dropped and
// a synchronous call returns without a reply.
class AssociatedInterfaceProvider {
 public:
  virtual ~AssociatedInterfaceProvider() = default;

  // `handle` is the receiving end; its twin is the caller's.
  virtual void GetInterface(const std::string& name,
                            mojo::ScopedInterfaceEndpointHandle handle) = 0;
  // A pair of ends of this provider's channel.
  virtual void CreateEndpointPair(mojo::ScopedInterfaceEndpointHandle* local,
                                  mojo::ScopedInterfaceEndpointHandle* remote) = 0;

  // Binds `remote` to a new end of interface `Interface`.
  template <typename Interface>
  void GetInterface(mojo::AssociatedRemote<Interface>* remote) {
    mojo::ScopedInterfaceEndpointHandle local;
    mojo::ScopedInterfaceEndpointHandle receiving;
    CreateEndpointPair(&local, &receiving);
    remote->Bind(mojo::PendingAssociatedRemote<Interface>(std::move(local), 0));
    GetInterface(Interface::Name_, std::move(receiving));
  }
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_ASSOCIATED_INTERFACES_ASSOCIATED_INTERFACE_PROVIDER_H_
