#ifndef MOJO_PUBLIC_CPP_BINDINGS_BINDER_MAP_H_
#define MOJO_PUBLIC_CPP_BINDINGS_BINDER_MAP_H_

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/task/sequenced_task_runner.h"
#include "mojo/public/cpp/bindings/generic_pending_receiver.h"
#include "mojo/public/cpp/bindings/pending_receiver.h"

namespace mojo {

namespace internal {

// The binders of one map, by interface name. With a task runner, binding
// is posted there instead of running on the caller's sequence.
template <typename... ContextArgs>
class GenericBinderMap {
 public:
  using GenericBinder =
      base::RepeatingCallback<void(ContextArgs..., GenericPendingReceiver)>;

  // Replaces any binder already registered under the name.
  void Add(std::string_view interface_name,
           GenericBinder binder,
           scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    binders_[std::string(interface_name)] = {std::move(binder),
                                             std::move(runner)};
  }

  bool Contains(std::string_view interface_name) const {
    return binders_.find(std::string(interface_name)) != binders_.end();
  }

  // Hands `receiver` to the binder of its interface and returns true;
  // false (receiver untouched) when the map has none or the receiver is
  // invalid.
  bool TryBind(ContextArgs... context, GenericPendingReceiver* receiver) {
    if (!receiver->is_valid() || !receiver->interface_name())
      return false;
    auto it = binders_.find(*receiver->interface_name());
    if (it == binders_.end())
      return false;
    const Entry& entry = it->second;
    if (entry.runner && !entry.runner->RunsTasksInCurrentSequence()) {
      entry.runner->PostTask(FROM_HERE, base::BindOnce(entry.binder, context...,
                                                       std::move(*receiver)));
    } else {
      entry.binder.Run(context..., std::move(*receiver));
    }
    return true;
  }

 private:
  struct Entry {
    GenericBinder binder;
    scoped_refptr<base::SequencedTaskRunner> runner;
  };
  std::map<std::string, Entry> binders_;
};

}  // namespace internal

// Binders keyed by interface name: a receiver that arrives by name (from
// another process, say) is handed to the callback registered for it.
class BinderMap {
 public:
  using GenericBinder =
      base::RepeatingCallback<void(GenericPendingReceiver receiver)>;

  BinderMap();
  BinderMap(const BinderMap&) = delete;
  BinderMap& operator=(const BinderMap&) = delete;
  ~BinderMap();

  template <typename Interface>
  void Add(base::RepeatingCallback<void(PendingReceiver<Interface>)> binder,
           scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    map_.Add(
        Interface::Name_,
        base::BindRepeating(
            [](const base::RepeatingCallback<void(PendingReceiver<Interface>)>&
                   binder,
               GenericPendingReceiver receiver) {
              binder.Run(receiver.As<Interface>());
            },
            std::move(binder)),
        std::move(runner));
  }
  void Add(std::string_view interface_name,
           GenericBinder binder,
           scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    map_.Add(interface_name, std::move(binder), std::move(runner));
  }

  bool Contains(std::string_view interface_name) const {
    return map_.Contains(interface_name);
  }
  bool TryBind(GenericPendingReceiver* receiver) {
    return map_.TryBind(receiver);
  }

 private:
  internal::GenericBinderMap<> map_;
};

// The same, with a context value given to every binder (the frame or
// process the receiver came from, say).
template <typename ContextType>
class BinderMapWithContext {
 public:
  using GenericBinder =
      base::RepeatingCallback<void(ContextType, GenericPendingReceiver)>;

  BinderMapWithContext() = default;
  BinderMapWithContext(const BinderMapWithContext&) = delete;
  BinderMapWithContext& operator=(const BinderMapWithContext&) = delete;
  ~BinderMapWithContext() = default;

  template <typename Interface>
  void Add(base::RepeatingCallback<void(ContextType,
                                        PendingReceiver<Interface>)> binder,
           scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    map_.Add(Interface::Name_,
             base::BindRepeating(
                 [](const base::RepeatingCallback<void(
                        ContextType, PendingReceiver<Interface>)>& binder,
                    ContextType context, GenericPendingReceiver receiver) {
                   binder.Run(std::move(context), receiver.As<Interface>());
                 },
                 std::move(binder)),
             std::move(runner));
  }
  void Add(std::string_view interface_name,
           GenericBinder binder,
           scoped_refptr<base::SequencedTaskRunner> runner = nullptr) {
    map_.Add(interface_name, std::move(binder), std::move(runner));
  }

  bool Contains(std::string_view interface_name) const {
    return map_.Contains(interface_name);
  }
  bool TryBind(ContextType context, GenericPendingReceiver* receiver) {
    return map_.TryBind(std::move(context), receiver);
  }

 private:
  internal::GenericBinderMap<ContextType> map_;
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_BINDER_MAP_H_
