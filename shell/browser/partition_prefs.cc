/*
 * Builds the preference service of one browser context and keeps its file up to date. The
 * constructor registers each preference with its default, picks a store in memory or on disk,
 * creates the service from both and then seeds the spell-check language. Registration has to be
 * complete before the service is created, and seeding comes last because it reads and writes
 * through the service. Pending writes are flushed on request and on destruction.
 */
#include "shell/browser/partition_prefs.h"

#include <utility>

#include "base/path_service.h"
#include "base/task/thread_pool.h"
#include "chrome/common/chrome_paths.h"
#include "components/prefs/in_memory_pref_store.h"
#include "components/prefs/json_pref_store.h"
#include "components/prefs/pref_registry_simple.h"
#include "components/prefs/pref_service.h"
#include "components/prefs/pref_service_factory.h"
#include "components/spellcheck/spellcheck_languages.h"
#include "shell/browser/browser_process_impl.h"
#include "shell/browser/media/media_device_id_salt.h"
#include "shell/browser/ui/inspectable_web_contents.h"
#include "shell/browser/zoom_level_delegate.h"
#include "shell/common/thread_restrictions.h"

namespace kestrune {

PartitionPrefs::PartitionPrefs(const base::FilePath& path, bool in_memory)
    : path_(path) {
  auto registry = base::MakeRefCounted<PrefRegistrySimple>();
  registry->RegisterFilePathPref("selectfile.last_directory", base::FilePath());
  base::FilePath downloads;
  // The result is not checked: when the lookup fails, `downloads` stays empty and an empty path
  // becomes the default.
  base::PathService::Get(chrome::DIR_DEFAULT_DOWNLOADS, &downloads);
  registry->RegisterFilePathPref(kDownloadDefaultDirectory, downloads);
  registry->RegisterDictionaryPref("devtools.file_system_paths");
  InspectableWebContents::RegisterPrefs(registry.get());
  MediaDeviceIDSalt::RegisterPrefs(registry.get());
  ZoomLevelDelegate::RegisterPrefs(registry.get());
  registry->RegisterStringPref("intl.accept_languages", std::string());
  registry->RegisterStringPref("intl.selected_languages", std::string());
  registry->RegisterStringPref("intl.forced_languages", std::string());
  registry->RegisterListPref(kSpellCheckDictionaries);
  registry->RegisterBooleanPref(kEnableSpellChecking, true);

  PrefServiceFactory factory;
  if (in_memory) {
    // A context in memory leaves nothing on disk; sharing the default
    // context's file would also let two services overwrite each other's
    // writes.
    factory.set_user_prefs(base::MakeRefCounted<InMemoryPrefStore>());
    // store_ stays null on this path; only the service holds the store.
    prefs_ = factory.Create(std::move(registry));
    SeedSpellCheckLanguage();
    return;
  }
  // Pages ask for their zoom as they load: it has to be there now.
  ScopedAllowBlockingForKestrune allow_blocking;
  // File work runs on a sequence of its own. BLOCK_SHUTDOWN makes shutdown wait for writes already
  // posted, so that the last changes are not lost.
  store_ = base::MakeRefCounted<JsonPrefStore>(
      path_.Append(kPreferencesFilename), /*pref_filter=*/nullptr,
      base::ThreadPool::CreateSequencedTaskRunner(
          {base::MayBlock(), base::TaskShutdownBehavior::BLOCK_SHUTDOWN}));
  factory.set_user_prefs(store_);
  // With async off, Create() returns after the file has been read, so the seeding below sees the
  // saved languages and does not replace them.
  factory.set_async(false);
  prefs_ = factory.Create(std::move(registry));
  SeedSpellCheckLanguage();
}

void PartitionPrefs::SeedSpellCheckLanguage() {
  // An empty list counts as no choice, whether it was saved that way or is just the registered
  // default.
  if (!prefs_->GetList(kSpellCheckDictionaries).empty()) return;
  BrowserProcessImpl* browser = BrowserProcessImpl::Get();
  // Without a browser process there is no locale to ask for, and the list stays empty.
  if (!browser) return;
  const std::string language =
      spellcheck::GetCorrespondingSpellCheckLanguage(
          browser->GetApplicationLocale());
  // Some locales have no matching dictionary language; an empty string must not end up in the
  // list.
  if (language.empty()) return;
  base::Value::List list;
  list.Append(language);
  prefs_->SetList(kSpellCheckDictionaries, std::move(list));
}

PartitionPrefs::~PartitionPrefs() {
  CommitPendingWrite();
}

void PartitionPrefs::CommitPendingWrite() {
  if (prefs_) prefs_->CommitPendingWrite();
}

}  // namespace kestrune
