/*
 * Keeps default values in a store and flags in a separate map, which gets entries only for
 * preferences registered with non-zero flags. A registration passes the name and default checks
 * first, then the default store accepts or refuses the value, and only after that are flags
 * recorded and OnPrefRegistered() called.
 */
#include "components/prefs/pref_registry.h"

#include <utility>

#include "base/logging.h"
#include "components/prefs/default_pref_store.h"

PrefRegistry::PrefRegistry()
    : defaults_(base::MakeRefCounted<DefaultPrefStore>()) {}

PrefRegistry::~PrefRegistry() = default;

uint32_t PrefRegistry::GetRegistrationFlags(std::string_view pref_name) const {
  auto it = registration_flags_.find(pref_name);
  return it == registration_flags_.end() ? NO_REGISTRATION_FLAGS : it->second;
}

scoped_refptr<PrefStore> PrefRegistry::defaults() {
  return defaults_;
}

PrefRegistry::const_iterator PrefRegistry::begin() const {
  return defaults_->begin();
}

PrefRegistry::const_iterator PrefRegistry::end() const {
  return defaults_->end();
}

void PrefRegistry::SetDefaultPrefValue(std::string_view pref_name,
                                       base::Value value) {
  defaults_->ReplaceDefaultValue(pref_name, std::move(value));
}

void PrefRegistry::RegisterPreference(std::string_view path,
                                      base::Value default_value,
                                      uint32_t flags) {
  if (path.empty()) {
    LOG(ERROR) << "Refusing to register a preference without a name";
    return;
  }
  if (default_value.is_none()) {
    LOG(ERROR) << "Preference \"" << path
               << "\" needs a default value that fixes its type";
    return;
  }
  // Stopping here also protects the flags: without it, a repeated registration with LOSSY_PREF
  // would add that flag to a name first registered with none.
  if (!defaults_->SetDefaultValue(path, std::move(default_value)))
    return;
  if (flags != NO_REGISTRATION_FLAGS)
    registration_flags_.emplace(std::string(path), flags);
  OnPrefRegistered(path, flags);
}

void PrefRegistry::OnPrefRegistered(std::string_view path, uint32_t flags) {}
