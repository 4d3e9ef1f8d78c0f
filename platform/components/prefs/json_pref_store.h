#ifndef COMPONENTS_PREFS_JSON_PREF_STORE_H_
#define COMPONENTS_PREFS_JSON_PREF_STORE_H_

#include <stdint.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/files/file_path.h"
#include "base/files/important_file_writer.h"
#include "base/functional/callback.h"
#include "base/memory/scoped_refptr.h"
#include "base/memory/weak_ptr.h"
#include "base/observer_list.h"
#include "base/task/sequenced_task_runner.h"
#include "base/task/thread_pool.h"
#include "base/values.h"
#include "components/prefs/persistent_pref_store.h"
#include "components/prefs/pref_filter.h"

// A persistent store kept in a JSON file whose root is a dictionary.
// Preference names are dotted paths into that dictionary: "a.b" is key "b"
// of the dictionary under "a". Changes are written through an
// ImportantFileWriter on `file_task_runner`, batched over its commit
// interval; the file is written compactly, keys sorted, mode 0600.
//
// A file that cannot be parsed is moved aside (the extension replaced by
// "bad") and the store starts empty; a file that is unreadable, or JSON but
// not a dictionary, is left alone and the store becomes read-only, so that
// nothing the user had is overwritten.
//
// Used on the sequence that creates it.
class JsonPrefStore final : public PersistentPrefStore,
                            public base::ImportantFileWriter::DataSerializer {
 public:
  JsonPrefStore(const base::FilePath& pref_filename,
                std::unique_ptr<PrefFilter> pref_filter = nullptr,
                scoped_refptr<base::SequencedTaskRunner> file_task_runner =
                    base::ThreadPool::CreateSequencedTaskRunner(
                        {base::MayBlock(),
                         base::TaskShutdownBehavior::BLOCK_SHUTDOWN}),
                bool read_only = false);
  JsonPrefStore(const JsonPrefStore&) = delete;
  JsonPrefStore& operator=(const JsonPrefStore&) = delete;

  // PrefStore:
  bool GetValue(std::string_view key,
                const base::Value** result) const override;
  base::Value::Dict GetValues() const override;
  void AddObserver(PrefStore::Observer* observer) override;
  void RemoveObserver(PrefStore::Observer* observer) override;
  bool HasObservers() const override;
  bool IsInitializationComplete() const override;

  // WriteablePrefStore:
  void SetValue(const std::string& key,
                base::Value value,
                uint32_t flags) override;
  void RemoveValue(const std::string& key, uint32_t flags) override;
  bool GetMutableValue(const std::string& key, base::Value** result) override;
  void ReportValueChanged(const std::string& key, uint32_t flags) override;
  void SetValueSilently(const std::string& key,
                        base::Value value,
                        uint32_t flags) override;
  // `prefix` is a dotted path; the whole subtree under it goes.
  void RemoveValuesByPrefixSilently(const std::string& prefix) override;

  // PersistentPrefStore:
  bool ReadOnly() const override;
  PrefReadError GetReadError() const override;
  // Blocks on the file. Returns ASYNCHRONOUS_TASK_INCOMPLETE while a filter
  // has not handed the contents back yet.
  PrefReadError ReadPrefs() override;
  void ReadPrefsAsync(ReadErrorDelegate* error_delegate) override;
  void CommitPendingWrite(
      base::OnceClosure reply_callback = base::OnceClosure(),
      base::OnceClosure synchronous_done_callback =
          base::OnceClosure()) override;
  void SchedulePendingLossyWrites() override;
  void OnStoreDeletionFromDisk() override;

  const base::FilePath& path() const { return path_; }

  // See ImportantFileWriter::RegisterOnNextWriteCallbacks().
  void RegisterOnNextWriteSynchronousCallbacks(
      base::OnceClosure before_next_write_callback,
      base::OnceCallback<void(bool success)> after_next_write_callback);

  // Where a corrupt file at `path` is moved.
  static base::FilePath GetBadFilePath(const base::FilePath& path);

 private:
  struct ReadResult;

  ~JsonPrefStore() override;

  static std::unique_ptr<ReadResult> ReadPrefsFromDisk(
      const base::FilePath& path,
      bool writable);

  void OnFileRead(std::unique_ptr<ReadResult> read_result);
  void FinalizeFileRead(base::Value::Dict prefs, bool schedule_write);
  void NotifyValueChanged(const std::string& key);
  void ScheduleWrite(uint32_t flags);

  // ImportantFileWriter::DataSerializer:
  std::optional<std::string> SerializeData() override;

  const base::FilePath path_;
  const scoped_refptr<base::SequencedTaskRunner> file_task_runner_;

  base::Value::Dict prefs_;
  bool read_only_;

  base::ImportantFileWriter writer_;
  std::unique_ptr<PrefFilter> pref_filter_;
  base::ObserverList<PrefStore::Observer> observers_;
  std::unique_ptr<ReadErrorDelegate> error_delegate_;

  bool initialized_ = false;
  bool filtering_in_progress_ = false;
  bool pending_lossy_write_ = false;
  // The directory of the file was missing when it was read; it is created
  // before the first write.
  bool create_directory_before_write_ = false;
  PrefReadError read_error_ = PREF_READ_ERROR_NONE;

  base::WeakPtrFactory<JsonPrefStore> weak_ptr_factory_{this};
};

#endif  // COMPONENTS_PREFS_JSON_PREF_STORE_H_
