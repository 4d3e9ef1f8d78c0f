#include "components/prefs/persistent_pref_store.h"

#include <utility>

#include "base/location.h"
#include "base/task/sequenced_task_runner.h"

void PersistentPrefStore::CommitPendingWrite(
    base::OnceClosure reply_callback,
    base::OnceClosure synchronous_done_callback) {
  if (synchronous_done_callback)
    std::move(synchronous_done_callback).Run();
  if (!reply_callback)
    return;
  // The reply must not run inside the caller, which may hold locks or be in
  // the middle of an update; without a sequence there is nowhere else.
  if (base::SequencedTaskRunner::HasCurrentDefault()) {
    base::SequencedTaskRunner::GetCurrentDefault()->PostTask(
        FROM_HERE, std::move(reply_callback));
  } else {
    std::move(reply_callback).Run();
  }
}

bool PersistentPrefStore::IsInMemoryPrefStore() const {
  return false;
}
