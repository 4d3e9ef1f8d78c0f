#include "shell/browser/partition_prefs.h"

#include <utility>

#include "base/task/thread_pool.h"
#include "components/prefs/json_pref_store.h"
#include "components/prefs/pref_registry_simple.h"
#include "components/prefs/pref_service.h"
#include "components/prefs/pref_service_factory.h"
#include "shell/browser/zoom_level_delegate.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune {

PartitionPrefs::PartitionPrefs(const base::FilePath& path) : path_(path) {
  auto registry = base::MakeRefCounted<PrefRegistrySimple>();
  ZoomLevelDelegate::RegisterPrefs(registry.get());

  PrefServiceFactory factory;
  // Pages ask for their zoom as they load: it has to be there now.
  ScopedAllowBlockingForKestrune allow_blocking;
  store_ = base::MakeRefCounted<JsonPrefStore>(
      path_.Append(kPreferencesFilename), /*pref_filter=*/nullptr,
      base::ThreadPool::CreateSequencedTaskRunner(
          {base::MayBlock(), base::TaskShutdownBehavior::BLOCK_SHUTDOWN}));
  factory.set_user_prefs(store_);
  factory.set_async(false);
  prefs_ = factory.Create(std::move(registry));
}

PartitionPrefs::~PartitionPrefs() {
  CommitPendingWrite();
}

void PartitionPrefs::CommitPendingWrite() {
  if (prefs_) prefs_->CommitPendingWrite();
}

}  // namespace kestrune
