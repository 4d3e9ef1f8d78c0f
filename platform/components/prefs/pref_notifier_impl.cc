/*
 * Passes preference changes and the initialization result on to observers. A change goes first to
 * the observers of all preferences, then to those registered for its path, and is dropped if no
 * service is set or the service does not know the path. Each initialization callback runs once:
 * early ones wait in init_observers_ for the result, later ones run at once with the stored
 * result.
 */
#include "components/prefs/pref_notifier_impl.h"

#include <utility>

#include "components/prefs/pref_service.h"

PrefNotifierImpl::PrefNotifierImpl() = default;

PrefNotifierImpl::PrefNotifierImpl(PrefService* pref_service)
    : pref_service_(pref_service) {}

PrefNotifierImpl::~PrefNotifierImpl() = default;

void PrefNotifierImpl::AddPrefObserver(std::string_view path,
                                       PrefObserver* observer) {
  auto it = pref_observers_.find(path);
  if (it == pref_observers_.end()) {
    it = pref_observers_
             .emplace(std::string(path), std::make_unique<PrefObserverList>())
             .first;
  }
  it->second->AddObserver(observer);
}

void PrefNotifierImpl::RemovePrefObserver(std::string_view path,
                                          PrefObserver* observer) {
  // An emptied list stays in the map, because FireObservers() may be iterating over it when an
  // observer removes itself.
  auto it = pref_observers_.find(path);
  if (it != pref_observers_.end())
    it->second->RemoveObserver(observer);
}

void PrefNotifierImpl::AddPrefObserverAllPrefs(PrefObserver* observer) {
  all_prefs_pref_observers_.AddObserver(observer);
}

void PrefNotifierImpl::RemovePrefObserverAllPrefs(PrefObserver* observer) {
  all_prefs_pref_observers_.RemoveObserver(observer);
}

void PrefNotifierImpl::AddInitObserver(
    base::OnceCallback<void(bool)> observer) {
  if (!observer)
    return;
  if (initialization_result_) {
    std::move(observer).Run(*initialization_result_);
    return;
  }
  init_observers_.push_back(std::move(observer));
}

void PrefNotifierImpl::SetPrefService(PrefService* pref_service) {
  pref_service_ = pref_service;
}

void PrefNotifierImpl::OnPreferenceChanged(std::string_view path) {
  FireObservers(path);
}

void PrefNotifierImpl::OnInitializationCompleted(bool succeeded) {
  // Stored before the callbacks run, so an observer added from inside one is run immediately
  // instead of joining a queue that has already been taken.
  initialization_result_ = succeeded;
  // Taken out first: a callback may add another observer.
  std::vector<base::OnceCallback<void(bool)>> observers;
  observers.swap(init_observers_);
  for (auto& observer : observers)
    std::move(observer).Run(succeeded);
}

void PrefNotifierImpl::FireObservers(std::string_view path) {
  // Stores may hold keys nobody registered (e.g. left over in a file from
  // an older version); those are not preferences of this service.
  if (!pref_service_ || !pref_service_->FindPreference(path))
    return;

  for (PrefObserver& observer : all_prefs_pref_observers_)
    observer.OnPreferenceChanged(pref_service_, path);

  auto it = pref_observers_.find(path);
  if (it == pref_observers_.end())
    return;
  for (PrefObserver& observer : *it->second)
    observer.OnPreferenceChanged(pref_service_, path);
}
