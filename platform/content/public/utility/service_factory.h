#ifndef CONTENT_PUBLIC_UTILITY_SERVICE_FACTORY_H_
#define CONTENT_PUBLIC_UTILITY_SERVICE_FACTORY_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"

namespace content {

// The services a utility process can run, by interface name. Running one
// turns the generic receiver into the typed one, calls the entry's creation
// function and keeps the instance while the factory lives (the process
// ends with its service). Used on one thread.
class ServiceFactory {
 public:
  ServiceFactory();
  ServiceFactory(const ServiceFactory&) = delete;
  ServiceFactory& operator=(const ServiceFactory&) = delete;
  ~ServiceFactory();

  // A later entry of the same name replaces the earlier one.
  template <typename Interface, typename Impl>
  void Add(std::unique_ptr<Impl> (*create)(mojo::PendingReceiver<Interface>)) {
    creators_[Interface::Name_] = base::BindRepeating(
        [](std::unique_ptr<Impl> (*create)(mojo::PendingReceiver<Interface>),
           mojo::ScopedMessagePipeHandle pipe)
            -> std::unique_ptr<InstanceBase> {
          std::unique_ptr<Impl> impl =
              create(mojo::PendingReceiver<Interface>(std::move(pipe)));
          if (!impl)
            return nullptr;
          return std::make_unique<Instance<Impl>>(std::move(impl));
        },
        create);
  }

  bool CanRunService(const mojo::GenericPendingReceiver& receiver) const;
  // False (and the receiver dropped) for an unknown interface or a creation
  // that yields nothing.
  bool RunService(mojo::GenericPendingReceiver receiver);

  std::vector<std::string> GetServiceNamesForTesting() const;
  size_t instance_count_for_testing() const { return instances_.size(); }

 private:
  struct InstanceBase {
    virtual ~InstanceBase() = default;
  };
  template <typename Impl>
  struct Instance : InstanceBase {
    explicit Instance(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
    std::unique_ptr<Impl> impl;
  };
  using Creator = base::RepeatingCallback<std::unique_ptr<InstanceBase>(
      mojo::ScopedMessagePipeHandle)>;

  std::map<std::string, Creator> creators_;
  std::vector<std::unique_ptr<InstanceBase>> instances_;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_UTILITY_SERVICE_FACTORY_H_
