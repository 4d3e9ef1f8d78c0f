#ifndef MOJO_PUBLIC_CPP_SYSTEM_LIB_FD_WATCHER_H_
#define MOJO_PUBLIC_CPP_SYSTEM_LIB_FD_WATCHER_H_

#include <glib.h>

#include "base/functional/callback.h"

namespace mojo {
namespace internal {

// Watches a descriptor from the GMainContext that is thread-default on the
// constructing thread (the one its RunLoop iterates). The callback runs on
// that thread with the conditions that were seen, and only while some
// conditions are set: with none, the descriptor is not polled at all (so a
// hung-up descriptor does not keep the loop spinning). A loop nested in the
// callback may run the callback again.
class FdWatcher {
 public:
  using Callback = base::RepeatingCallback<void(GIOCondition)>;

  FdWatcher(int fd, Callback callback);
  FdWatcher(const FdWatcher&) = delete;
  FdWatcher& operator=(const FdWatcher&) = delete;
  ~FdWatcher();

  // G_IO_IN / G_IO_OUT; hang-ups and errors are always reported while any
  // condition is set. 0 stops polling.
  void SetConditions(GIOCondition conditions);
  GIOCondition conditions() const { return conditions_; }
  int fd() const { return fd_; }
  // Watches `fd` instead, with the same conditions. Safe from the callback.
  void SetFd(int fd);

  // Called by the GSource when the descriptor polled ready.
  void OnSourceReady();

 private:
  int fd_;
  Callback callback_;
  GSource* source_ = nullptr;
  gpointer tag_ = nullptr;
  GIOCondition conditions_ = static_cast<GIOCondition>(0);
};

}  // namespace internal
}  // namespace mojo

#endif  // MOJO_PUBLIC_CPP_SYSTEM_LIB_FD_WATCHER_H_
