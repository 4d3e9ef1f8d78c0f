#ifndef COMPONENTS_PREFS_WRITEABLE_PREF_STORE_H_
#define COMPONENTS_PREFS_WRITEABLE_PREF_STORE_H_

#include <stdint.h>

#include <string>
#include <string_view>

#include "base/values.h"
#include "components/prefs/pref_store.h"

// A PrefStore whose values can be changed.
class WriteablePrefStore : public PrefStore {
 public:
  // Passed along with every change to tell persistent stores how urgently
  // the change must reach the disk.
  enum PrefWriteFlags : uint32_t {
    DEFAULT_PREF_WRITE_FLAGS = 0,
    // Losing the change in a crash is acceptable: it is written with the
    // next regular write, or by SchedulePendingLossyWrites() /
    // CommitPendingWrite(), but never triggers a write by itself.
    LOSSY_PREF_WRITE_FLAG = 1 << 1,
  };

  WriteablePrefStore() = default;
  WriteablePrefStore(const WriteablePrefStore&) = delete;
  WriteablePrefStore& operator=(const WriteablePrefStore&) = delete;

  // Stores `value` under `key` and notifies observers, unless the same
  // value is already stored.
  virtual void SetValue(const std::string& key,
                        base::Value value,
                        uint32_t flags) = 0;

  // Removes `key` and notifies observers if it was there.
  virtual void RemoveValue(const std::string& key, uint32_t flags) = 0;

  // Gives write access to the stored value of `key`. After changing it the
  // caller must call ReportValueChanged(); observers are not told
  // otherwise.
  virtual bool GetMutableValue(const std::string& key,
                               base::Value** result) = 0;

  // Tells observers (and, for persistent stores, the disk) that `key`
  // changed in place.
  virtual void ReportValueChanged(const std::string& key, uint32_t flags) = 0;

  // As SetValue() but without notifying observers. Used when the caller
  // notifies later itself.
  virtual void SetValueSilently(const std::string& key,
                                base::Value value,
                                uint32_t flags) = 0;

  // Removes every key that starts with `prefix`, without notifying.
  virtual void RemoveValuesByPrefixSilently(const std::string& prefix) = 0;

 protected:
  ~WriteablePrefStore() override = default;
};

#endif  // COMPONENTS_PREFS_WRITEABLE_PREF_STORE_H_
