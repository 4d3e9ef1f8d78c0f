#ifndef COMPONENTS_PREFS_PREF_CHANGE_REGISTRAR_H_
#define COMPONENTS_PREFS_PREF_CHANGE_REGISTRAR_H_

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/functional/callback.h"
#include "components/prefs/pref_observer.h"

class PrefService;

// Watches a set of preferences of one PrefService and runs a callback per
// preference when its effective value changes. Unregisters everything on
// destruction, so it can simply be a member of the watching object; it
// must not outlive the service it watches.
class PrefChangeRegistrar final : public PrefObserver {
 public:
  using NamedChangeCallback = base::RepeatingCallback<void(const std::string&)>;

  PrefChangeRegistrar();
  PrefChangeRegistrar(const PrefChangeRegistrar&) = delete;
  PrefChangeRegistrar& operator=(const PrefChangeRegistrar&) = delete;
  ~PrefChangeRegistrar() override;

  // Must be called once before Add(), or again after Reset().
  void Init(PrefService* service);

  // Removes all observers and forgets the service.
  void Reset();

  // Runs `obs` whenever `path` changes. One callback per path: adding a
  // second one, or adding before Init(), is logged and ignored.
  void Add(std::string_view path, const base::RepeatingClosure& obs);
  void Add(std::string_view path, const NamedChangeCallback& obs);

  void Remove(std::string_view path);
  void RemoveAll();

  bool IsEmpty() const;
  bool IsObserved(std::string_view pref) const;

  PrefService* prefs() { return service_; }
  const PrefService* prefs() const { return service_; }

 private:
  // PrefObserver:
  void OnPreferenceChanged(PrefService* service,
                           std::string_view pref_name) override;

  std::map<std::string, NamedChangeCallback, std::less<>> observers_;
  PrefService* service_ = nullptr;
};

#endif  // COMPONENTS_PREFS_PREF_CHANGE_REGISTRAR_H_
