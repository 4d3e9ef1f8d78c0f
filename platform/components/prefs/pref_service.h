#ifndef COMPONENTS_PREFS_PREF_SERVICE_H_
#define COMPONENTS_PREFS_PREF_SERVICE_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/time/time.h"
#include "base/values.h"
#include "components/prefs/persistent_pref_store.h"

class PrefChangeRegistrar;
class PrefNotifierImpl;
class PrefObserver;
class PrefRegistry;
class PrefValueStore;

namespace subtle {
class ScopedUserPrefUpdateBase;
}

// Typed access to registered preferences, layered over several stores (see
// PrefValueStore); writes go to the user store. Build one with
// PrefServiceFactory. Used on one sequence.
//
// Reading or writing a name that was never registered is a programming
// error, but names can also come from files or scripts, so it is logged and
// answered with an empty value (false, 0, "", empty dictionary...) rather
// than crashing. Writing a value of another type than the registered one
// is refused the same way.
class PrefService {
 public:
  enum PrefInitializationStatus {
    INITIALIZATION_STATUS_WAITING,
    INITIALIZATION_STATUS_SUCCESS,
    // There was no file: a fresh store was started.
    INITIALIZATION_STATUS_CREATED_NEW_PREF_STORE,
    INITIALIZATION_STATUS_ERROR,
  };

  enum IncludeDefaults {
    INCLUDE_DEFAULTS,
    EXCLUDE_DEFAULTS,
  };

  // One registered preference. Owned by the service; pointers to it stay
  // valid for the service's lifetime.
  class Preference {
   public:
    Preference(const PrefService* service,
               std::string name,
               base::Value::Type type);
    Preference(const Preference&) = delete;
    Preference& operator=(const Preference&) = delete;
    ~Preference() = default;

    const std::string& name() const { return name_; }
    // The registered type.
    base::Value::Type GetType() const { return type_; }
    // The effective value; never null.
    const base::Value* GetValue() const;
    // The recommended value, or null.
    const base::Value* GetRecommendedValue() const;

    bool IsManaged() const;
    bool IsRecommended() const;
    bool HasExtensionSetting() const;
    // The user store holds a value (which may be overridden).
    bool HasUserSetting() const;
    bool IsExtensionControlled() const;
    // The user store's value is the effective one.
    bool IsUserControlled() const;
    // No store above the defaults holds a value.
    bool IsDefaultValue() const;
    bool IsUserModifiable() const;
    bool IsExtensionModifiable() const;
    uint32_t registration_flags() const { return registration_flags_; }

   private:
    const std::string name_;
    const base::Value::Type type_;
    const uint32_t registration_flags_;
    const PrefService* const pref_service_;
  };

  // Reads the user store when it has not been read yet: synchronously, or
  // through ReadPrefsAsync() when `async`. `read_error_callback` hears the
  // result of the read.
  PrefService(std::unique_ptr<PrefNotifierImpl> pref_notifier,
              std::unique_ptr<PrefValueStore> pref_value_store,
              scoped_refptr<PersistentPrefStore> user_prefs,
              scoped_refptr<PrefRegistry> pref_registry,
              base::RepeatingCallback<void(PersistentPrefStore::PrefReadError)>
                  read_error_callback,
              bool async);
  PrefService(const PrefService&) = delete;
  PrefService& operator=(const PrefService&) = delete;
  virtual ~PrefService();

  // See PersistentPrefStore::CommitPendingWrite().
  void CommitPendingWrite(
      base::OnceClosure reply_callback = base::OnceClosure(),
      base::OnceClosure synchronous_done_callback = base::OnceClosure());
  void SchedulePendingLossyWrites();

  // Null for unregistered names.
  const Preference* FindPreference(std::string_view path) const;

  bool IsManagedPreference(std::string_view pref_name) const;
  bool IsUserModifiablePreference(std::string_view pref_name) const;

  // Effective values.
  bool GetBoolean(std::string_view path) const;
  int GetInteger(std::string_view path) const;
  double GetDouble(std::string_view path) const;
  const std::string& GetString(std::string_view path) const;
  base::FilePath GetFilePath(std::string_view path) const;
  const base::Value& GetValue(std::string_view path) const;
  const base::Value::Dict& GetDict(std::string_view path) const;
  const base::Value::List& GetList(std::string_view path) const;
  // For preferences registered with RegisterInt64Pref() and friends. A
  // stored text that does not parse yields the registered default.
  int64_t GetInt64(std::string_view path) const;
  uint64_t GetUint64(std::string_view path) const;
  base::Time GetTime(std::string_view path) const;
  base::TimeDelta GetTimeDelta(std::string_view path) const;

  // The user store's value, or null.
  const base::Value* GetUserPrefValue(std::string_view path) const;
  // The registered default, or null.
  const base::Value* GetDefaultPrefValue(std::string_view path) const;
  // Changes the registered default (same type only).
  void SetDefaultPrefValue(std::string_view path, base::Value value);

  // Writes to the user store. Observers are told only when the stored value
  // actually changes.
  void Set(std::string_view path, const base::Value& value);
  void SetValue(std::string_view path, base::Value value);
  void SetBoolean(std::string_view path, bool value);
  void SetInteger(std::string_view path, int value);
  void SetDouble(std::string_view path, double value);
  void SetString(std::string_view path, std::string_view value);
  void SetFilePath(std::string_view path, const base::FilePath& value);
  void SetDict(std::string_view path, base::Value::Dict dict);
  void SetList(std::string_view path, base::Value::List list);
  void SetInt64(std::string_view path, int64_t value);
  void SetUint64(std::string_view path, uint64_t value);
  void SetTime(std::string_view path, base::Time value);
  void SetTimeDelta(std::string_view path, base::TimeDelta value);

  // Removes the user's value, so the next layer decides again.
  void ClearPref(std::string_view path);

  // True when a store above the defaults holds a value for `path`.
  bool HasPrefPath(std::string_view path) const;

  // All registered preferences as a nested dictionary of effective values.
  base::Value::Dict GetPreferenceValues(IncludeDefaults include_defaults) const;

  // Tells observers that the user value of `key` was changed in place.
  void ReportUserPrefChanged(const std::string& key);

  bool ReadOnly() const;

  PrefInitializationStatus GetInitializationStatus() const;

  // Runs `callback` with whether loading succeeded once every store has
  // loaded; at once when that has happened already.
  void AddPrefInitObserver(base::OnceCallback<void(bool)> callback);

  PrefRegistry* DeprecatedGetPrefRegistry();

 protected:
  friend class PrefChangeRegistrar;
  friend class subtle::ScopedUserPrefUpdateBase;

  // Observers hear about changes of the effective value of `path`.
  void AddPrefObserver(std::string_view path, PrefObserver* obs);
  void RemovePrefObserver(std::string_view path, PrefObserver* obs);
  void AddPrefObserverAllPrefs(PrefObserver* obs);
  void RemovePrefObserverAllPrefs(PrefObserver* obs);

  // The user value of `path` for in-place changes, created from the default
  // when the user store has none of the right type (without notifying).
  // Null for unknown names or another type.
  base::Value* GetMutableUserPref(std::string_view path,
                                  base::Value::Type type);

 private:
  void InitFromStorage(bool async);

  // The effective value, or null for unregistered names.
  const base::Value* GetPreferenceValue(std::string_view path) const;
  // The same, logging an error for unregistered names.
  const base::Value* GetPreferenceValueChecked(std::string_view path) const;

  void SetUserPrefValue(std::string_view path, base::Value new_value);
  uint32_t GetWriteFlags(const Preference* pref) const;

  const PrefValueStore* pref_value_store() const {
    return pref_value_store_.get();
  }

  std::unique_ptr<PrefNotifierImpl> pref_notifier_;
  std::unique_ptr<PrefValueStore> pref_value_store_;
  const scoped_refptr<PersistentPrefStore> user_pref_store_;
  base::RepeatingCallback<void(PersistentPrefStore::PrefReadError)>
      read_error_callback_;
  const scoped_refptr<PrefRegistry> pref_registry_;

  // Filled on first lookup; std::map keeps the entries in place.
  mutable std::map<std::string, Preference, std::less<>> prefs_map_;
};

#endif  // COMPONENTS_PREFS_PREF_SERVICE_H_
