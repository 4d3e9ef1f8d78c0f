#ifndef COMPONENTS_PREFS_PREF_NOTIFIER_H_
#define COMPONENTS_PREFS_PREF_NOTIFIER_H_

#include <string_view>

// Receives the events of a PrefValueStore on behalf of its PrefService.
class PrefNotifier {
 public:
  virtual ~PrefNotifier() = default;

  // The effective value of `path` may have changed.
  virtual void OnPreferenceChanged(std::string_view path) = 0;

  // Every store has finished loading (`succeeded`), or one failed to.
  virtual void OnInitializationCompleted(bool succeeded) = 0;
};

#endif  // COMPONENTS_PREFS_PREF_NOTIFIER_H_
