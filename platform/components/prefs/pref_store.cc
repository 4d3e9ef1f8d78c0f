/*
 * Defaults for stores that track no observers and need no loading.
 */
#include "components/prefs/pref_store.h"

bool PrefStore::HasObservers() const {
  return false;
}

bool PrefStore::IsInitializationComplete() const {
  return true;
}
