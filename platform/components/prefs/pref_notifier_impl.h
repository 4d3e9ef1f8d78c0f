#ifndef COMPONENTS_PREFS_PREF_NOTIFIER_IMPL_H_
#define COMPONENTS_PREFS_PREF_NOTIFIER_IMPL_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/functional/callback.h"
#include "base/observer_list.h"
#include "components/prefs/pref_notifier.h"
#include "components/prefs/pref_observer.h"

class PrefService;

// Fans the events of a PrefService out to its observers: per-preference
// observers, observers of every preference, and one-shot callbacks waiting
// for initialisation.
class PrefNotifierImpl : public PrefNotifier {
 public:
  PrefNotifierImpl();
  explicit PrefNotifierImpl(PrefService* pref_service);
  PrefNotifierImpl(const PrefNotifierImpl&) = delete;
  PrefNotifierImpl& operator=(const PrefNotifierImpl&) = delete;
  ~PrefNotifierImpl() override;

  // Adding the same observer twice for one path has no further effect.
  void AddPrefObserver(std::string_view path, PrefObserver* observer);
  void RemovePrefObserver(std::string_view path, PrefObserver* observer);

  void AddPrefObserverAllPrefs(PrefObserver* observer);
  void RemovePrefObserverAllPrefs(PrefObserver* observer);

  // Runs `observer` when initialisation completes; at once when it already
  // has.
  void AddInitObserver(base::OnceCallback<void(bool)> observer);

  void SetPrefService(PrefService* pref_service);

  // PrefNotifier:
  void OnPreferenceChanged(std::string_view path) override;
  void OnInitializationCompleted(bool succeeded) override;

 private:
  using PrefObserverList = base::ObserverList<PrefObserver>;

  void FireObservers(std::string_view path);

  PrefService* pref_service_ = nullptr;
  // Lists are boxed: they must not move while a notification walks them.
  std::map<std::string, std::unique_ptr<PrefObserverList>, std::less<>>
      pref_observers_;
  PrefObserverList all_prefs_pref_observers_;
  std::vector<base::OnceCallback<void(bool)>> init_observers_;
  std::optional<bool> initialization_result_;
};

#endif  // COMPONENTS_PREFS_PREF_NOTIFIER_IMPL_H_
