#ifndef COMPONENTS_PREFS_DEFAULT_PREF_STORE_H_
#define COMPONENTS_PREFS_DEFAULT_PREF_STORE_H_

#include <string_view>

#include "base/observer_list.h"
#include "base/values.h"
#include "components/prefs/pref_store.h"
#include "components/prefs/pref_value_map.h"

// The registered default values: the lowest layer of every PrefService,
// and the record of which preferences exist and of which type they are.
class DefaultPrefStore : public PrefStore {
 public:
  using const_iterator = PrefValueMap::const_iterator;

  DefaultPrefStore();
  DefaultPrefStore(const DefaultPrefStore&) = delete;
  DefaultPrefStore& operator=(const DefaultPrefStore&) = delete;

  // PrefStore:
  bool GetValue(std::string_view key,
                const base::Value** result) const override;
  base::Value::Dict GetValues() const override;
  bool HasObservers() const override;
  void AddObserver(PrefStore::Observer* observer) override;
  void RemoveObserver(PrefStore::Observer* observer) override;

  // Adds the default of a new preference, without notifying. Returns false
  // (changing nothing) when `key` already has a default.
  bool SetDefaultValue(std::string_view key, base::Value value);

  // Replaces the default of an existing preference of the same type and
  // notifies when it changed. Returns false (changing nothing) for an
  // unknown key or a value of another type.
  bool ReplaceDefaultValue(std::string_view key, base::Value value);

  const_iterator begin() const { return prefs_.begin(); }
  const_iterator end() const { return prefs_.end(); }

 private:
  ~DefaultPrefStore() override;

  PrefValueMap prefs_;
  base::ObserverList<PrefStore::Observer> observers_;
};

#endif  // COMPONENTS_PREFS_DEFAULT_PREF_STORE_H_
