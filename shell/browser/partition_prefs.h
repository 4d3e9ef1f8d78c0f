#ifndef SHELL_BROWSER_PARTITION_PREFS_H_
#define SHELL_BROWSER_PARTITION_PREFS_H_

#include <memory>

#include "base/files/file_path.h"
#include "base/memory/scoped_refptr.h"

class JsonPrefStore;
class PrefService;

namespace kestrune {

// The "Preferences" file of the default partition's data directory and
// the preference service over it, opened on first use. Pages of every
// window share the default partition, so its zoom levels live here.
class PartitionPrefs {
 public:
  static constexpr char kPreferencesFilename[] = "Preferences";

  explicit PartitionPrefs(const base::FilePath& path);
  PartitionPrefs(const PartitionPrefs&) = delete;
  PartitionPrefs& operator=(const PartitionPrefs&) = delete;
  // Writes what is still pending.
  ~PartitionPrefs();

  const base::FilePath& path() const { return path_; }
  PrefService* prefs() { return prefs_.get(); }
  void CommitPendingWrite();

 private:
  const base::FilePath path_;
  scoped_refptr<JsonPrefStore> store_;
  std::unique_ptr<PrefService> prefs_;
};

}  // namespace kestrune

#endif  // SHELL_BROWSER_PARTITION_PREFS_H_
