#ifndef BLINK_PUBLIC_COMMON_ASSOCIATED_INTERFACES_ASSOCIATED_INTERFACE_REGISTRY_H_
#define BLINK_PUBLIC_COMMON_ASSOCIATED_INTERFACES_ASSOCIATED_INTERFACE_REGISTRY_H_

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"
#include "mojo/public/cpp/bindings/scoped_interface_endpoint_handle.h"

namespace blink {

// Binders of associated interfaces by name, for one frame (or process) end
// of a channel: an end the other side asks for by name goes to the binder
// registered under it.
class AssociatedInterfaceRegistry {
 public:
  using Binder =
      base::RepeatingCallback<void(mojo::ScopedInterfaceEndpointHandle)>;

  AssociatedInterfaceRegistry();
  AssociatedInterfaceRegistry(const AssociatedInterfaceRegistry&) = delete;
  AssociatedInterfaceRegistry& operator=(const AssociatedInterfaceRegistry&) =
      delete;
  ~AssociatedInterfaceRegistry();

  // Replaces a binder registered under the name before.
  void AddInterface(std::string_view name, Binder binder);
  template <typename Interface>
  void AddInterface(
      base::RepeatingCallback<void(mojo::PendingAssociatedReceiver<Interface>)>
          binder) {
    AddInterface(
        Interface::Name_,
        base::BindRepeating(
            [](const base::RepeatingCallback<void(
                   mojo::PendingAssociatedReceiver<Interface>)>& binder,
               mojo::ScopedInterfaceEndpointHandle handle) {
              binder.Run(mojo::PendingAssociatedReceiver<Interface>(
                  std::move(handle)));
            },
            std::move(binder)));
  }
  void RemoveInterface(std::string_view name);

  // Hands `handle` to the binder of `name` (true); false, the handle left
  // alone, when there is none.
  bool TryBindInterface(std::string_view name,
                        mojo::ScopedInterfaceEndpointHandle* handle);

 private:
  std::map<std::string, Binder, std::less<>> binders_;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_ASSOCIATED_INTERFACES_ASSOCIATED_INTERFACE_REGISTRY_H_
