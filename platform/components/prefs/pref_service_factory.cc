/*
 * Fills gaps in the configured layers, then wires a notifier, a value store and the service
 * together. Create() hands the layers over as raw pointers in a fixed order, and the service takes
 * ownership of the notifier and the value store. The factory keeps its own references to the
 * stores, so they stay configured after a call.
 */
#include "components/prefs/pref_service_factory.h"

#include <utility>

#include "base/logging.h"
#include "base/task/sequenced_task_runner.h"
#include "components/prefs/in_memory_pref_store.h"
#include "components/prefs/json_pref_store.h"
#include "components/prefs/pref_notifier_impl.h"
#include "components/prefs/pref_registry_simple.h"
#include "components/prefs/pref_service.h"
#include "components/prefs/pref_value_store.h"

PrefServiceFactory::PrefServiceFactory() = default;
PrefServiceFactory::~PrefServiceFactory() = default;

void PrefServiceFactory::SetUserPrefsFile(
    const base::FilePath& prefs_file,
    scoped_refptr<base::SequencedTaskRunner> task_runner) {
  user_prefs_ = base::MakeRefCounted<JsonPrefStore>(
      prefs_file, /*pref_filter=*/nullptr, std::move(task_runner));
}

std::unique_ptr<PrefService> PrefServiceFactory::Create(
    scoped_refptr<PrefRegistry> registry) {
  if (!registry) {
    LOG(ERROR) << "Creating a PrefService without a registry";
    registry = base::MakeRefCounted<PrefRegistrySimple>();
  }
  if (!user_prefs_) {
    LOG(WARNING) << "Creating a PrefService without user prefs; changes "
                    "are kept in memory only";
    // Kept in the member, so a later Create() finds this store and does not start a second one.
    user_prefs_ = base::MakeRefCounted<InMemoryPrefStore>();
  }
  // Created first because the value store takes its raw pointer. Moving the unique_ptr into the
  // service afterwards leaves that address unchanged.
  auto pref_notifier = std::make_unique<PrefNotifierImpl>();
  auto pref_value_store = std::make_unique<PrefValueStore>(
      managed_prefs_.get(), extension_prefs_.get(), command_line_prefs_.get(),
      user_prefs_.get(), recommended_prefs_.get(), registry->defaults().get(),
      pref_notifier.get());
  return std::make_unique<PrefService>(
      std::move(pref_notifier), std::move(pref_value_store), user_prefs_,
      std::move(registry), read_error_callback_, async_);
}
