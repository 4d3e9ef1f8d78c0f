#ifndef COMPONENTS_PREFS_PREF_VALUE_STORE_H_
#define COMPONENTS_PREFS_PREF_VALUE_STORE_H_

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/memory/scoped_refptr.h"
#include "base/values.h"
#include "components/prefs/pref_store.h"

class PrefNotifier;

// The layered view of all stores of one PrefService. For each preference
// the first store in priority order that holds a value of the registered
// type controls it:
//
//   managed > extension > command line > user > recommended > default
//
// A value of the wrong type (e.g. a hand-edited file) is skipped, so the
// next store decides. Any store but the default one may be null.
class PrefValueStore {
 public:
  // In priority order, highest first.
  enum PrefStoreType {
    INVALID_STORE = -1,
    MANAGED_STORE = 0,
    EXTENSION_STORE,
    COMMAND_LINE_STORE,
    USER_STORE,
    RECOMMENDED_STORE,
    DEFAULT_STORE,
    PREF_STORE_TYPE_MAX = DEFAULT_STORE
  };

  PrefValueStore(PrefStore* managed_prefs,
                 PrefStore* extension_prefs,
                 PrefStore* command_line_prefs,
                 PrefStore* user_prefs,
                 PrefStore* recommended_prefs,
                 PrefStore* default_prefs,
                 PrefNotifier* pref_notifier);
  PrefValueStore(const PrefValueStore&) = delete;
  PrefValueStore& operator=(const PrefValueStore&) = delete;
  ~PrefValueStore();

  // The effective value of `name` of type `type`.
  bool GetValue(std::string_view name,
                base::Value::Type type,
                const base::Value** out_value) const;

  // The value of the recommended store alone.
  bool GetRecommendedValue(std::string_view name,
                           base::Value::Type type,
                           const base::Value** out_value) const;

  // True when a store above the defaults holds a value for `name`.
  bool HasPrefPath(std::string_view name) const;

  // Whether the store holds a usable value, controlling or not.
  bool PrefValueInManagedStore(std::string_view name) const;
  bool PrefValueInExtensionStore(std::string_view name) const;
  bool PrefValueInUserStore(std::string_view name) const;

  // Whether the store controls the effective value.
  bool PrefValueFromExtensionStore(std::string_view name) const;
  bool PrefValueFromUserStore(std::string_view name) const;
  bool PrefValueFromRecommendedStore(std::string_view name) const;
  bool PrefValueFromDefaultStore(std::string_view name) const;

  // Whether a value set by the user (or an extension) would take effect.
  bool PrefValueUserModifiable(std::string_view name) const;
  bool PrefValueExtensionModifiable(std::string_view name) const;

  bool IsInitializationComplete() const;

  PrefStoreType ControllingPrefStoreForPref(std::string_view name) const;

 private:
  // Forwards one store's events, tagged with its layer.
  class PrefStoreKeeper : public PrefStore::Observer {
   public:
    PrefStoreKeeper();
    PrefStoreKeeper(const PrefStoreKeeper&) = delete;
    PrefStoreKeeper& operator=(const PrefStoreKeeper&) = delete;
    ~PrefStoreKeeper() override;

    void Initialize(PrefValueStore* store,
                    PrefStore* pref_store,
                    PrefStoreType type);
    PrefStore* store() { return pref_store_.get(); }
    const PrefStore* store() const { return pref_store_.get(); }

   private:
    // PrefStore::Observer:
    void OnPrefValueChanged(const std::string& key) override;
    void OnInitializationCompleted(bool succeeded) override;

    PrefValueStore* pref_value_store_ = nullptr;
    scoped_refptr<PrefStore> pref_store_;
    PrefStoreType type_ = INVALID_STORE;
  };

  // The registered type of `name`: that of its default. NONE when unknown,
  // which disables the type check.
  base::Value::Type RegisteredType(std::string_view name) const;

  bool PrefValueInStore(std::string_view name, PrefStoreType store) const;
  bool GetValueFromStore(std::string_view name,
                         PrefStoreType store,
                         const base::Value** out_value) const;
  bool GetValueFromStoreWithType(std::string_view name,
                                 base::Value::Type type,
                                 PrefStoreType store,
                                 const base::Value** out_value) const;

  void OnPrefValueChanged(PrefStoreType type, const std::string& key);
  void OnInitializationCompleted(PrefStoreType type, bool succeeded);
  void CheckInitializationCompleted();

  const PrefStore* GetPrefStore(PrefStoreType type) const;

  PrefStoreKeeper pref_stores_[PREF_STORE_TYPE_MAX + 1];
  PrefNotifier* pref_notifier_;
  bool initialization_failed_ = false;
  bool initialization_reported_ = false;
  mutable std::set<std::pair<std::string, PrefStoreType>>
      warned_type_mismatches_;
};

#endif  // COMPONENTS_PREFS_PREF_VALUE_STORE_H_
