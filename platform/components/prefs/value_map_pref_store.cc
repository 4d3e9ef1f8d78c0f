/*
 * Keeps preferences in a PrefValueMap and tells observers about changes. SetValue() and
 * RemoveValue() notify only if the map reports a change; the silent variants and GetMutableValue()
 * leave that to the caller, who can follow up with ReportValueChanged(). `flags` has no effect
 * here, as nothing is written to disk.
 */
#include "components/prefs/value_map_pref_store.h"

#include <utility>

ValueMapPrefStore::ValueMapPrefStore() = default;
ValueMapPrefStore::~ValueMapPrefStore() = default;

bool ValueMapPrefStore::GetValue(std::string_view key,
                                 const base::Value** value) const {
  return prefs_.GetValue(key, value);
}

base::Value::Dict ValueMapPrefStore::GetValues() const {
  return prefs_.AsDict();
}

void ValueMapPrefStore::AddObserver(PrefStore::Observer* observer) {
  observers_.AddObserver(observer);
}

void ValueMapPrefStore::RemoveObserver(PrefStore::Observer* observer) {
  observers_.RemoveObserver(observer);
}

bool ValueMapPrefStore::HasObservers() const {
  return !observers_.empty();
}

void ValueMapPrefStore::SetValue(const std::string& key,
                                 base::Value value,
                                 uint32_t flags) {
  if (prefs_.SetValue(key, std::move(value)))
    ReportValueChanged(key, flags);
}

void ValueMapPrefStore::RemoveValue(const std::string& key, uint32_t flags) {
  if (prefs_.RemoveValue(key))
    ReportValueChanged(key, flags);
}

bool ValueMapPrefStore::GetMutableValue(const std::string& key,
                                        base::Value** value) {
  // The pointer refers to the entry inside prefs_, so removing the key makes it dangle.
  return prefs_.GetValue(key, value);
}

void ValueMapPrefStore::ReportValueChanged(const std::string& key,
                                           uint32_t flags) {
  // Nothing is compared, so observers are called even if the value is unchanged.
  for (PrefStore::Observer& observer : observers_)
    observer.OnPrefValueChanged(key);
}

void ValueMapPrefStore::SetValueSilently(const std::string& key,
                                         base::Value value,
                                         uint32_t flags) {
  prefs_.SetValue(key, std::move(value));
}

void ValueMapPrefStore::RemoveValuesByPrefixSilently(
    const std::string& prefix) {
  // The prefix is plain text: "a.b" also removes "a.bc".
  prefs_.ClearWithPrefix(prefix);
}

void ValueMapPrefStore::NotifyInitializationCompleted() {
  // Success is the only outcome reported, and no state is kept, so a second call notifies again.
  for (PrefStore::Observer& observer : observers_)
    observer.OnInitializationCompleted(true);
}
