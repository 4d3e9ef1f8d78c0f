/*
 * Declares an in-memory preference store that pairs a flat value map with an observer list. Writes
 * go to the map first and then, unless made silently, to the observers, so an observer that reads
 * back sees the new value.
 */
#ifndef COMPONENTS_PREFS_VALUE_MAP_PREF_STORE_H_
#define COMPONENTS_PREFS_VALUE_MAP_PREF_STORE_H_

#include <string>
#include <string_view>

#include "base/observer_list.h"
#include "base/values.h"
#include "components/prefs/pref_value_map.h"
#include "components/prefs/writeable_pref_store.h"

// A writeable store kept in memory, e.g. for preferences given on the
// command line. Names are flat keys (see PrefValueMap).
class ValueMapPrefStore : public WriteablePrefStore {
 public:
  ValueMapPrefStore();
  ValueMapPrefStore(const ValueMapPrefStore&) = delete;
  ValueMapPrefStore& operator=(const ValueMapPrefStore&) = delete;

  // PrefStore:
  bool GetValue(std::string_view key, const base::Value** value) const override;
  // Built anew on each call as a nested copy; editing it does not change the store.
  base::Value::Dict GetValues() const override;
  void AddObserver(PrefStore::Observer* observer) override;
  void RemoveObserver(PrefStore::Observer* observer) override;
  bool HasObservers() const override;

  // WriteablePrefStore:
  void SetValue(const std::string& key,
                base::Value value,
                uint32_t flags) override;
  void RemoveValue(const std::string& key, uint32_t flags) override;
  bool GetMutableValue(const std::string& key, base::Value** value) override;
  void ReportValueChanged(const std::string& key, uint32_t flags) override;
  void SetValueSilently(const std::string& key,
                        base::Value value,
                        uint32_t flags) override;
  void RemoveValuesByPrefixSilently(const std::string& prefix) override;

 protected:
  // Protected so that outside code cannot delete a store directly; holders such as PrefValueStore
  // keep it through scoped_refptr.
  ~ValueMapPrefStore() override;

  // For subclasses that fill the store in stages.
  void NotifyInitializationCompleted();

 private:
  PrefValueMap prefs_;
  // Not owned: an observer must remove itself before it is destroyed.
  base::ObserverList<PrefStore::Observer> observers_;
};

#endif  // COMPONENTS_PREFS_VALUE_MAP_PREF_STORE_H_
