#ifndef COMPONENTS_PREFS_PREF_OBSERVER_H_
#define COMPONENTS_PREFS_PREF_OBSERVER_H_

#include <string_view>

class PrefService;

// Hears about changes of the effective value of preferences. Most code
// uses PrefChangeRegistrar instead of implementing this.
class PrefObserver {
 public:
  virtual void OnPreferenceChanged(PrefService* service,
                                   std::string_view pref_name) = 0;

 protected:
  virtual ~PrefObserver() = default;
};

#endif  // COMPONENTS_PREFS_PREF_OBSERVER_H_
