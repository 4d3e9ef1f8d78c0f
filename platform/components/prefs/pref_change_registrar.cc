/*
 * Keeps one callback per preference path and registers this object with the PrefService as the
 * observer of each path. A change comes in through OnPreferenceChanged(), which looks the path up
 * in observers_ and runs the callback found there. Init() has to come before Add(). The map and
 * the service's registrations are changed together, so the service is not left with a pointer to a
 * destroyed registrar.
 */
#include "components/prefs/pref_change_registrar.h"

#include "base/functional/bind.h"
#include "base/logging.h"
#include "components/prefs/pref_service.h"

PrefChangeRegistrar::PrefChangeRegistrar() = default;

PrefChangeRegistrar::~PrefChangeRegistrar() {
  RemoveAll();
}

void PrefChangeRegistrar::Init(PrefService* service) {
  // Switching services with entries still registered would send later removals to the new service
  // and leave the old one holding this pointer. Passing the same service again changes nothing.
  if (service_ && service_ != service) {
    LOG(ERROR) << "PrefChangeRegistrar initialised twice; Reset() first";
    return;
  }
  service_ = service;
}

void PrefChangeRegistrar::Reset() {
  RemoveAll();
  service_ = nullptr;
}

void PrefChangeRegistrar::Add(std::string_view path,
                              const base::RepeatingClosure& obs) {
  Add(path, base::BindRepeating([](const base::RepeatingClosure& callback,
                                   const std::string&) { callback.Run(); },
                                obs));
}

void PrefChangeRegistrar::Add(std::string_view path,
                              const NamedChangeCallback& obs) {
  if (!service_) {
    LOG(ERROR) << "PrefChangeRegistrar::Add(\"" << path << "\") before Init()";
    return;
  }
  if (!obs) {
    LOG(ERROR) << "Null callback for pref " << path;
    return;
  }
  if (IsObserved(path)) {
    LOG(ERROR) << "Pref " << path << " is already observed";
    return;
  }
  observers_.emplace(std::string(path), obs);
  service_->AddPrefObserver(path, this);
}

void PrefChangeRegistrar::Remove(std::string_view path) {
  auto it = observers_.find(path);
  if (it == observers_.end())
    return;
  observers_.erase(it);
  if (service_)
    service_->RemovePrefObserver(path, this);
}

void PrefChangeRegistrar::RemoveAll() {
  if (service_) {
    // The map is cleared only after this loop, which needs its keys to unregister.
    for (const auto& [path, callback] : observers_)
      service_->RemovePrefObserver(path, this);
  }
  observers_.clear();
}

bool PrefChangeRegistrar::IsEmpty() const {
  return observers_.empty();
}

bool PrefChangeRegistrar::IsObserved(std::string_view pref) const {
  return observers_.find(pref) != observers_.end();
}

void PrefChangeRegistrar::OnPreferenceChanged(PrefService* service,
                                              std::string_view pref_name) {
  auto it = observers_.find(pref_name);
  if (it == observers_.end())
    return;
  // A copy: the callback may remove itself (or everything).
  const NamedChangeCallback callback = it->second;
  callback.Run(std::string(pref_name));
}
