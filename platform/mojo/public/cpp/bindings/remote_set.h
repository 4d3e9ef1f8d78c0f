/*
 * Keeps bound remotes in a map under increasing ids, so iteration visits them in the order they
 * were added. Add() gives each remote a disconnect callback that carries its id and a weak pointer
 * to the set. When it fires, the set's own handler runs first and the remote is erased after it.
 */
#ifndef MOJO_PUBLIC_CPP_BINDINGS_REMOTE_SET_H_
#define MOJO_PUBLIC_CPP_BINDINGS_REMOTE_SET_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "mojo/public/cpp/bindings/remote.h"

namespace mojo {

using RemoteSetElementId = uint64_t;

// Remotes of one interface, for broadcasting. A remote whose receiver
// disconnects is removed; the disconnect handler runs just before, with
// its id.
template <typename Interface>
class RemoteSet {
 public:
  using DisconnectHandler = base::RepeatingCallback<void(RemoteSetElementId)>;
  using Storage = std::map<RemoteSetElementId, Remote<Interface>>;

  RemoteSet() = default;
  RemoteSet(const RemoteSet&) = delete;
  RemoteSet& operator=(const RemoteSet&) = delete;
  ~RemoteSet() = default;

  // An unbound remote is not added; its id is returned all the same.
  RemoteSetElementId Add(Remote<Interface> remote) {
    // Taken before the check, so an unbound remote uses up an id that Contains() reports as
    // absent.
    const RemoteSetElementId id = next_id_++;
    if (!remote.is_bound())
      return id;
    remote.set_disconnect_handler(base::BindOnce(
        &RemoteSet::OnDisconnect, weak_factory_.GetWeakPtr(), id));
    remotes_.emplace(id, std::move(remote));
    return id;
  }
  RemoteSetElementId Add(PendingRemote<Interface> remote) {
    // An invalid pending remote makes an unbound Remote, which the other overload does not add.
    return Add(Remote<Interface>(std::move(remote)));
  }

  void Remove(RemoteSetElementId id) { remotes_.erase(id); }
  bool Contains(RemoteSetElementId id) const { return remotes_.count(id); }
  // Null when there is no such remote.
  Interface* Get(RemoteSetElementId id) {
    auto it = remotes_.find(id);
    return it == remotes_.end() ? nullptr : it->second.get();
  }

  void Clear() { remotes_.clear(); }
  bool empty() const { return remotes_.empty(); }
  size_t size() const { return remotes_.size(); }

  // Looked up when a disconnect happens, so it also applies to remotes added earlier.
  void set_disconnect_handler(DisconnectHandler handler) {
    disconnect_handler_ = std::move(handler);
  }

  // Iterates over (id, Remote) pairs.
  typename Storage::iterator begin() { return remotes_.begin(); }
  // Removing the remote being visited invalidates the loop's iterator; removing others does not.
  typename Storage::iterator end() { return remotes_.end(); }

  void FlushForTesting() {
    // Works on a copy of the ids, since a remote erased during a flush would invalidate a map
    // iterator.
    std::vector<RemoteSetElementId> ids;
    for (auto& remote : remotes_)
      ids.push_back(remote.first);
    for (RemoteSetElementId id : ids) {
      auto it = remotes_.find(id);
      if (it != remotes_.end())
        it->second.FlushForTesting();
    }
  }

 private:
  void OnDisconnect(RemoteSetElementId id) {
    base::WeakPtr<RemoteSet> self = weak_factory_.GetWeakPtr();
    // The remote is still in the set here, so the handler can find it with Get(id) and size()
    // still counts it.
    if (disconnect_handler_)
      disconnect_handler_.Run(id);
    // The handler may have destroyed the set. If it only removed this id itself, the erase does
    // nothing.
    if (self)
      remotes_.erase(id);
  }

  Storage remotes_;
  RemoteSetElementId next_id_ = 1;
  DisconnectHandler disconnect_handler_;
  // Declared last so that it is destroyed first, which invalidates the callbacks' weak pointers
  // before remotes_ is torn down.
  base::WeakPtrFactory<RemoteSet> weak_factory_{this};
};

}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_BINDINGS_REMOTE_SET_H_
