#ifndef COMPONENTS_PREFS_PREF_FILTER_H_
#define COMPONENTS_PREFS_PREF_FILTER_H_

#include <string_view>

#include "base/functional/callback.h"
#include "base/values.h"

// Hooks for a JsonPrefStore to check or rewrite its contents when they are
// loaded and before they are written (e.g. to validate or migrate values).
// Runs on the store's sequence.
class PrefFilter {
 public:
  // Hands the (possibly changed) contents back to the store.
  // `schedule_write` asks the store to write them out.
  using PostFilterOnLoadCallback =
      base::OnceCallback<void(base::Value::Dict prefs, bool schedule_write)>;

  virtual ~PrefFilter() = default;

  // Receives the contents read from disk and must eventually run the
  // callback with them, synchronously or later. Until it has, the store is
  // not initialised.
  virtual void FilterOnLoad(
      PostFilterOnLoadCallback post_filter_on_load_callback,
      base::Value::Dict pref_store_contents) = 0;

  // The value at `path` changed.
  virtual void FilterUpdate(std::string_view path) = 0;

  // Called right before the contents are serialised for a write; may
  // change them.
  virtual void FilterSerializeData(base::Value::Dict& pref_store_contents) = 0;

  virtual void OnStoreDeletionFromDisk() = 0;
};

#endif  // COMPONENTS_PREFS_PREF_FILTER_H_
