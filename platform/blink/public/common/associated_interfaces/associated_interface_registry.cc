/*
 * Keeps binders in a map keyed by interface name: adding and removing edit the map, and a bind
 * request looks its name up there and runs the binder it finds with the endpoint handle.
 */
#include "blink/public/common/associated_interfaces/associated_interface_registry.h"

namespace blink {

AssociatedInterfaceRegistry::AssociatedInterfaceRegistry() = default;
AssociatedInterfaceRegistry::~AssociatedInterfaceRegistry() = default;

void AssociatedInterfaceRegistry::AddInterface(std::string_view name,
                                               Binder binder) {
  // Assigning through the index makes a second registration of a name replace the first.
  binders_[std::string(name)] = std::move(binder);
}

void AssociatedInterfaceRegistry::RemoveInterface(std::string_view name) {
  // The map's transparent comparator lets a string_view be looked up without building a string.
  // Removing an unknown name does nothing.
  auto it = binders_.find(name);
  if (it != binders_.end())
    binders_.erase(it);
}

bool AssociatedInterfaceRegistry::TryBindInterface(
    std::string_view name,
    mojo::ScopedInterfaceEndpointHandle* handle) {
  auto it = binders_.find(name);
  if (it == binders_.end())
    return false;
  // The handle is moved from only once a binder is found, so on a miss the caller still owns it.
  it->second.Run(std::move(*handle));
  return true;
}

}  // namespace blink
