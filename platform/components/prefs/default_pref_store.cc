/*
 * Keeps default values in a map and tells observers when one is replaced. Registration and
 * replacement are separate paths: the first accepts only keys not yet present, the second only
 * keys already there, so a default's type stays as first registered.
 */
#include "components/prefs/default_pref_store.h"

#include <string>
#include <utility>

#include "base/logging.h"

DefaultPrefStore::DefaultPrefStore() = default;
DefaultPrefStore::~DefaultPrefStore() = default;

bool DefaultPrefStore::GetValue(std::string_view key,
                                const base::Value** result) const {
  return prefs_.GetValue(key, result);
}

base::Value::Dict DefaultPrefStore::GetValues() const {
  return prefs_.AsDict();
}

bool DefaultPrefStore::HasObservers() const {
  return !observers_.empty();
}

void DefaultPrefStore::AddObserver(PrefStore::Observer* observer) {
  observers_.AddObserver(observer);
}

void DefaultPrefStore::RemoveObserver(PrefStore::Observer* observer) {
  observers_.RemoveObserver(observer);
}

bool DefaultPrefStore::SetDefaultValue(std::string_view key,
                                       base::Value value) {
  // Only presence matters here. The cast chooses the const overload, as a bare nullptr would fit
  // the mutable one too.
  if (prefs_.GetValue(key, static_cast<const base::Value**>(nullptr))) {
    LOG(ERROR) << "Preference \"" << key << "\" is already registered";
    return false;
  }
  prefs_.SetValue(key, std::move(value));
  return true;
}

bool DefaultPrefStore::ReplaceDefaultValue(std::string_view key,
                                           base::Value value) {
  const base::Value* old_value = nullptr;
  if (!prefs_.GetValue(key, &old_value)) {
    LOG(ERROR) << "No default to replace for preference \"" << key << "\"";
    return false;
  }
  // old_value refers to the stored default, so it is used only before SetValue() below overwrites
  // it.
  if (old_value->type() != value.type()) {
    LOG(ERROR) << "Default of preference \"" << key << "\" must stay of type "
               << old_value->type() << ", not " << value.type();
    return false;
  }
  if (prefs_.SetValue(key, std::move(value))) {
    // Observers take a std::string, so the view is copied once, outside the loop.
    const std::string name(key);
    for (PrefStore::Observer& observer : observers_)
      observer.OnPrefValueChanged(name);
  }
  return true;
}
