#ifndef COMPONENTS_PREFS_PREF_SERVICE_FACTORY_H_
#define COMPONENTS_PREFS_PREF_SERVICE_FACTORY_H_

#include <memory>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "components/prefs/persistent_pref_store.h"
#include "components/prefs/pref_store.h"

class PrefRegistry;
class PrefService;

namespace base {
class SequencedTaskRunner;
}

// Assembles a PrefService from its stores. Only the user store matters for
// most services; the others are optional layers (see PrefValueStore).
class PrefServiceFactory {
 public:
  PrefServiceFactory();
  PrefServiceFactory(const PrefServiceFactory&) = delete;
  PrefServiceFactory& operator=(const PrefServiceFactory&) = delete;
  virtual ~PrefServiceFactory();

  void set_managed_prefs(scoped_refptr<PrefStore> prefs) {
    managed_prefs_ = std::move(prefs);
  }
  void set_extension_prefs(scoped_refptr<PrefStore> prefs) {
    extension_prefs_ = std::move(prefs);
  }
  void set_command_line_prefs(scoped_refptr<PrefStore> prefs) {
    command_line_prefs_ = std::move(prefs);
  }
  void set_user_prefs(scoped_refptr<PersistentPrefStore> prefs) {
    user_prefs_ = std::move(prefs);
  }
  void set_recommended_prefs(scoped_refptr<PrefStore> prefs) {
    recommended_prefs_ = std::move(prefs);
  }

  // Uses a JsonPrefStore on `prefs_file`, written on `task_runner`.
  void SetUserPrefsFile(const base::FilePath& prefs_file,
                        scoped_refptr<base::SequencedTaskRunner> task_runner);

  // Whether Create() reads an unread user store asynchronously.
  void set_async(bool async) { async_ = async; }

  // Hears the result of reading the user store.
  void set_read_error_callback(
      base::RepeatingCallback<void(PersistentPrefStore::PrefReadError)>
          read_error_callback) {
    read_error_callback_ = std::move(read_error_callback);
  }

  // Builds the service. Without a user store one in memory is used (and a
  // warning logged), so that nothing is written anywhere unexpected; a null
  // registry is replaced by an empty one. May be called more than once; the
  // services then share the stores.
  std::unique_ptr<PrefService> Create(scoped_refptr<PrefRegistry> registry);

 protected:
  scoped_refptr<PrefStore> managed_prefs_;
  scoped_refptr<PrefStore> extension_prefs_;
  scoped_refptr<PrefStore> command_line_prefs_;
  scoped_refptr<PersistentPrefStore> user_prefs_;
  scoped_refptr<PrefStore> recommended_prefs_;

  base::RepeatingCallback<void(PersistentPrefStore::PrefReadError)>
      read_error_callback_;
  bool async_ = false;
};

#endif  // COMPONENTS_PREFS_PREF_SERVICE_FACTORY_H_
