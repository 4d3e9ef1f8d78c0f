#ifndef COMPONENTS_PREFS_PERSISTENT_PREF_STORE_H_
#define COMPONENTS_PREFS_PERSISTENT_PREF_STORE_H_

#include "base/functional/callback.h"
#include "components/prefs/writeable_pref_store.h"

// A WriteablePrefStore backed by storage that outlives the process.
class PersistentPrefStore : public WriteablePrefStore {
 public:
  // Outcome of loading the store. The numeric values are stable: they are
  // reported to callers and may be logged.
  enum PrefReadError {
    PREF_READ_ERROR_NONE = 0,
    // The file was not valid JSON. It was moved aside and the store starts
    // empty.
    PREF_READ_ERROR_JSON_PARSE = 1,
    // The file was JSON, but its root was not a dictionary. The store
    // starts empty and read-only, so the file is not overwritten.
    PREF_READ_ERROR_JSON_TYPE = 2,
    PREF_READ_ERROR_ACCESS_DENIED = 3,
    PREF_READ_ERROR_FILE_OTHER = 4,
    PREF_READ_ERROR_FILE_LOCKED = 5,
    // No file yet (first run): the store starts empty. Not a failure.
    PREF_READ_ERROR_NO_FILE = 6,
    // As JSON_PARSE, when an earlier corrupt file had already been moved
    // aside.
    PREF_READ_ERROR_JSON_REPEAT = 7,
    PREF_READ_ERROR_FILE_NOT_SPECIFIED = 9,
    // An asynchronous read (or filter) has not finished yet.
    PREF_READ_ERROR_ASYNCHRONOUS_TASK_INCOMPLETE = 10,
    PREF_READ_ERROR_MAX_ENUM
  };

  class ReadErrorDelegate {
   public:
    virtual ~ReadErrorDelegate() = default;
    virtual void OnError(PrefReadError error) = 0;
  };

  PersistentPrefStore() = default;
  PersistentPrefStore(const PersistentPrefStore&) = delete;
  PersistentPrefStore& operator=(const PersistentPrefStore&) = delete;

  // Whether changes will never be written back.
  virtual bool ReadOnly() const = 0;

  // The result of the last read.
  virtual PrefReadError GetReadError() const = 0;

  // Loads the values synchronously; blocks.
  virtual PrefReadError ReadPrefs() = 0;

  // Loads the values off the calling sequence; observers hear
  // OnInitializationCompleted() when done. Takes ownership of
  // `error_delegate` (may be null), which hears about any read error.
  virtual void ReadPrefsAsync(ReadErrorDelegate* error_delegate) = 0;

  // Starts writing any pending changes now, including lossy ones.
  // `reply_callback` runs on the calling sequence once the write is done;
  // `synchronous_done_callback` runs on the writing sequence right after it
  // (useful where the calling sequence is about to stop running tasks).
  // This default runs both at once (the reply posted to the current
  // sequence when there is one), for stores with nothing to write.
  virtual void CommitPendingWrite(
      base::OnceClosure reply_callback = base::OnceClosure(),
      base::OnceClosure synchronous_done_callback = base::OnceClosure());

  // Schedules a write if only lossy changes are outstanding.
  virtual void SchedulePendingLossyWrites() = 0;

  // The backing storage was deleted from disk on purpose (e.g. the data of
  // a session was cleared); lets the store and its filter forget state tied
  // to the old file.
  virtual void OnStoreDeletionFromDisk() = 0;

  virtual bool IsInMemoryPrefStore() const;

 protected:
  ~PersistentPrefStore() override = default;
};

#endif  // COMPONENTS_PREFS_PERSISTENT_PREF_STORE_H_
