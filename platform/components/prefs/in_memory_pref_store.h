/*
 * Declares a store that meets the whole persistent-store interface from a value map and an
 * observer list. Calls that would concern a file are empty or give a fixed answer, so code written
 * for a file-backed store can use this one unchanged. No loading call has to come before reads or
 * writes.
 */
#ifndef COMPONENTS_PREFS_IN_MEMORY_PREF_STORE_H_
#define COMPONENTS_PREFS_IN_MEMORY_PREF_STORE_H_

#include <string>
#include <string_view>

#include "base/observer_list.h"
#include "base/values.h"
#include "components/prefs/persistent_pref_store.h"
#include "components/prefs/pref_value_map.h"

// A PersistentPrefStore that keeps everything in memory and never touches
// the disk: user preferences for sessions that must leave no trace, and
// tests. Loading always succeeds at once.
class InMemoryPrefStore : public PersistentPrefStore {
 public:
  InMemoryPrefStore();
  InMemoryPrefStore(const InMemoryPrefStore&) = delete;
  InMemoryPrefStore& operator=(const InMemoryPrefStore&) = delete;

  // PrefStore:
  bool GetValue(std::string_view key,
                const base::Value** result) const override;
  base::Value::Dict GetValues() const override;
  bool HasObservers() const override;
  void AddObserver(PrefStore::Observer* observer) override;
  void RemoveObserver(PrefStore::Observer* observer) override;
  // True from construction on, so a caller that checks this first need not wait for a
  // notification.
  bool IsInitializationComplete() const override;

  // WriteablePrefStore:
  void SetValue(const std::string& key,
                base::Value value,
                uint32_t flags) override;
  void RemoveValue(const std::string& key, uint32_t flags) override;
  // Gives write access to the stored value itself; changes made that way are not announced by the
  // store.
  bool GetMutableValue(const std::string& key, base::Value** result) override;
  void ReportValueChanged(const std::string& key, uint32_t flags) override;
  void SetValueSilently(const std::string& key,
                        base::Value value,
                        uint32_t flags) override;
  void RemoveValuesByPrefixSilently(const std::string& prefix) override;

  // PersistentPrefStore:
  bool ReadOnly() const override;
  PrefReadError GetReadError() const override;
  PrefReadError ReadPrefs() override;
  // Owns error_delegate from the call on; the caller must not use or delete it afterwards.
  void ReadPrefsAsync(ReadErrorDelegate* error_delegate) override;
  // No write is ever held back, lossy or otherwise, so there is nothing to flush.
  void SchedulePendingLossyWrites() override {}
  void OnStoreDeletionFromDisk() override {}
  bool IsInMemoryPrefStore() const override;

 protected:
  // Protected, so outside code can neither delete a store directly nor create one on the stack.
  ~InMemoryPrefStore() override;

 private:
  PrefValueMap prefs_;
  // Holds plain pointers without owning them: an observer must remove itself before it is
  // destroyed.
  base::ObserverList<PrefStore::Observer> observers_;
};

#endif  // COMPONENTS_PREFS_IN_MEMORY_PREF_STORE_H_
