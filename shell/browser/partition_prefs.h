#ifndef SHELL_BROWSER_PARTITION_PREFS_H_
#define SHELL_BROWSER_PARTITION_PREFS_H_

#include <memory>

#include "base/files/file_path.h"
#include "base/memory/scoped_refptr.h"
#include "components/spellcheck/spellcheck_pref_names.h"

class JsonPrefStore;
class PrefService;

namespace kestrune {

// The preferences of one browser context: the "Preferences" file of its
// data directory, or, for a context in memory, a store that writes nothing.
class PartitionPrefs {
 public:
  static constexpr char kPreferencesFilename[] = "Preferences";
  static constexpr char kDownloadDefaultDirectory[] =
      "download.default_directory";
  static constexpr const char* kSpellCheckDictionaries =
      spellcheck::prefs::kSpellCheckDictionaries;
  static constexpr const char* kEnableSpellChecking =
      spellcheck::prefs::kSpellCheckEnable;

  explicit PartitionPrefs(const base::FilePath& path, bool in_memory = false);
  PartitionPrefs(const PartitionPrefs&) = delete;
  PartitionPrefs& operator=(const PartitionPrefs&) = delete;
  // Writes what is still pending.
  ~PartitionPrefs();

  const base::FilePath& path() const { return path_; }
  PrefService* prefs() { return prefs_.get(); }
  void CommitPendingWrite();

 private:
  // A context that lists no spell-check languages starts with the one of
  // the application's locale.
  void SeedSpellCheckLanguage();

  const base::FilePath path_;
  scoped_refptr<JsonPrefStore> store_;
  std::unique_ptr<PrefService> prefs_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_PARTITION_PREFS_H_
