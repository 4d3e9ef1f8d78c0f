/*
 * Implements a preference store on top of a map, with no file behind it. Setting and removing go
 * through ReportValueChanged() when the map reports a change, while the silent variants alter the
 * map and tell no one. The loading calls report success without doing any work.
 */
#include "components/prefs/in_memory_pref_store.h"

#include <memory>
#include <utility>

InMemoryPrefStore::InMemoryPrefStore() = default;
InMemoryPrefStore::~InMemoryPrefStore() = default;

bool InMemoryPrefStore::GetValue(std::string_view key,
                                 const base::Value** result) const {
  return prefs_.GetValue(key, result);
}

base::Value::Dict InMemoryPrefStore::GetValues() const {
  return prefs_.AsDict();
}

bool InMemoryPrefStore::HasObservers() const {
  return !observers_.empty();
}

void InMemoryPrefStore::AddObserver(PrefStore::Observer* observer) {
  observers_.AddObserver(observer);
}

void InMemoryPrefStore::RemoveObserver(PrefStore::Observer* observer) {
  observers_.RemoveObserver(observer);
}

bool InMemoryPrefStore::IsInitializationComplete() const {
  return true;
}

void InMemoryPrefStore::SetValue(const std::string& key,
                                 base::Value value,
                                 uint32_t flags) {
  // Storing a value equal to the present one notifies nobody.
  if (prefs_.SetValue(key, std::move(value)))
    ReportValueChanged(key, flags);
}

void InMemoryPrefStore::RemoveValue(const std::string& key, uint32_t flags) {
  if (prefs_.RemoveValue(key))
    ReportValueChanged(key, flags);
}

// Edits made through the returned pointer bypass SetValue(), so observers hear of them only if the
// caller then calls ReportValueChanged().
bool InMemoryPrefStore::GetMutableValue(const std::string& key,
                                        base::Value** result) {
  return prefs_.GetValue(key, result);
}

void InMemoryPrefStore::ReportValueChanged(const std::string& key,
                                           uint32_t flags) {
  // The flags go unused: they govern how a change is written out, and there is no write to
  // schedule.
  for (PrefStore::Observer& observer : observers_)
    observer.OnPrefValueChanged(key);
}

void InMemoryPrefStore::SetValueSilently(const std::string& key,
                                         base::Value value,
                                         uint32_t flags) {
  // Whether the value changed is deliberately ignored, since no observer is told either way.
  prefs_.SetValue(key, std::move(value));
}

void InMemoryPrefStore::RemoveValuesByPrefixSilently(
    const std::string& prefix) {
  prefs_.ClearWithPrefix(prefix);
}

bool InMemoryPrefStore::ReadOnly() const {
  return false;
}

PersistentPrefStore::PrefReadError InMemoryPrefStore::GetReadError() const {
  return PREF_READ_ERROR_NONE;
}

PersistentPrefStore::PrefReadError InMemoryPrefStore::ReadPrefs() {
  return PREF_READ_ERROR_NONE;
}

// Takes ownership of the delegate and frees it on return without calling it. Observers get no
// OnInitializationCompleted() from here, as the store counts as initialized from construction.
void InMemoryPrefStore::ReadPrefsAsync(ReadErrorDelegate* error_delegate) {
  // Nothing to read and nothing can fail.
  std::unique_ptr<ReadErrorDelegate> owned(error_delegate);
}

bool InMemoryPrefStore::IsInMemoryPrefStore() const {
  return true;
}
