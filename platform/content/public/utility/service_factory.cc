/*
 * Looks up the receiver's interface name, runs the matching creator on its pipe and stores the
 * resulting instance.
 */
#include "content/public/utility/service_factory.h"

namespace content {

ServiceFactory::ServiceFactory() = default;

// Popped by hand, as a vector does not promise an order for destroying its elements.
ServiceFactory::~ServiceFactory() {
  // Last made, first gone.
  while (!instances_.empty())
    instances_.pop_back();
}

bool ServiceFactory::CanRunService(
    const mojo::GenericPendingReceiver& receiver) const {
  const std::optional<std::string>& name = receiver.interface_name();
  return name && creators_.count(*name);
}

bool ServiceFactory::RunService(mojo::GenericPendingReceiver receiver) {
  // Guarantees a name with an entry, so creators_[name] below cannot insert an empty callback.
  if (!CanRunService(receiver))
    return false;
  const std::string name = *receiver.interface_name();
  std::unique_ptr<InstanceBase> instance =
      creators_[name].Run(receiver.PassPipe());
  if (!instance)
    return false;
  instances_.push_back(std::move(instance));
  return true;
}

std::vector<std::string> ServiceFactory::GetServiceNamesForTesting() const {
  std::vector<std::string> names;
  for (const auto& [name, creator] : creators_)
    names.push_back(name);
  return names;
}

}  // namespace content
