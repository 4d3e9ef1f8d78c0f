#ifndef COMPONENTS_PREFS_PREF_STORE_H_
#define COMPONENTS_PREFS_PREF_STORE_H_

#include <string>
#include <string_view>

#include "base/memory/ref_counted.h"
#include "base/values.h"

// A source of preference values, keyed by preference name. Stores are
// layered by PrefValueStore; which layer a store forms (user, command line,
// defaults, ...) is decided by whoever builds the PrefService. Stores are
// used on one sequence.
class PrefStore : public base::RefCounted<PrefStore> {
 public:
  class Observer {
   public:
    // The value of `key` was set, changed or removed.
    virtual void OnPrefValueChanged(const std::string& key) {}
    // The store finished loading; `succeeded` is false when it could not be
    // set up at all (values then stay empty).
    virtual void OnInitializationCompleted(bool succeeded) {}

   protected:
    virtual ~Observer() = default;
  };

  PrefStore() = default;
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // Stores that never change may leave the observer methods alone.
  virtual bool HasObservers() const;
  virtual void AddObserver(Observer* observer) {}
  virtual void RemoveObserver(Observer* observer) {}

  // True once the values can be trusted. Stores without a loading phase are
  // complete from the start.
  virtual bool IsInitializationComplete() const;

  // Finds the value of `key`. On success `*result` (when `result` is not
  // null) points at a value owned by the store, valid until the store
  // changes.
  virtual bool GetValue(std::string_view key,
                        const base::Value** result) const = 0;

  // A deep copy of all values as a nested dictionary (dotted names become
  // nested keys).
  virtual base::Value::Dict GetValues() const = 0;

 protected:
  friend class base::RefCounted<PrefStore>;
  virtual ~PrefStore() = default;
};

#endif  // COMPONENTS_PREFS_PREF_STORE_H_
