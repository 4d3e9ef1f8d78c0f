#include "components/prefs/json_pref_store.h"

#include <errno.h>

#include <utility>

#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/json/json_reader.h"
#include "base/json/json_writer.h"
#include "base/location.h"
#include "base/logging.h"
#include "base/threading/thread_restrictions.h"

namespace {

constexpr char kBadExtension[] = "bad";

}  // namespace

struct JsonPrefStore::ReadResult {
  std::optional<base::Value> value;
  PrefReadError error = PREF_READ_ERROR_NONE;
  bool no_dir = false;
};

JsonPrefStore::JsonPrefStore(
    const base::FilePath& pref_filename,
    std::unique_ptr<PrefFilter> pref_filter,
    scoped_refptr<base::SequencedTaskRunner> file_task_runner,
    bool read_only)
    : path_(pref_filename),
      file_task_runner_(std::move(file_task_runner)),
      read_only_(read_only),
      writer_(pref_filename, file_task_runner_),
      pref_filter_(std::move(pref_filter)) {}

JsonPrefStore::~JsonPrefStore() {
  CommitPendingWrite();
}

// static
base::FilePath JsonPrefStore::GetBadFilePath(const base::FilePath& path) {
  return path.ReplaceExtension(kBadExtension);
}

bool JsonPrefStore::GetValue(std::string_view key,
                             const base::Value** result) const {
  const base::Value* value = prefs_.FindByDottedPath(key);
  if (!value)
    return false;
  if (result)
    *result = value;
  return true;
}

base::Value::Dict JsonPrefStore::GetValues() const {
  return prefs_.Clone();
}

void JsonPrefStore::AddObserver(PrefStore::Observer* observer) {
  observers_.AddObserver(observer);
}

void JsonPrefStore::RemoveObserver(PrefStore::Observer* observer) {
  observers_.RemoveObserver(observer);
}

bool JsonPrefStore::HasObservers() const {
  return !observers_.empty();
}

bool JsonPrefStore::IsInitializationComplete() const {
  return initialized_;
}

void JsonPrefStore::SetValue(const std::string& key,
                             base::Value value,
                             uint32_t flags) {
  const base::Value* old_value = prefs_.FindByDottedPath(key);
  if (old_value && *old_value == value)
    return;
  if (!prefs_.SetByDottedPath(key, std::move(value))) {
    LOG(ERROR) << "Cannot store preference \"" << key << "\" in " << path_
               << ": part of its path holds a value that is not a dictionary";
    return;
  }
  ReportValueChanged(key, flags);
}

void JsonPrefStore::SetValueSilently(const std::string& key,
                                     base::Value value,
                                     uint32_t flags) {
  const base::Value* old_value = prefs_.FindByDottedPath(key);
  if (old_value && *old_value == value)
    return;
  if (!prefs_.SetByDottedPath(key, std::move(value))) {
    LOG(ERROR) << "Cannot store preference \"" << key << "\" in " << path_
               << ": part of its path holds a value that is not a dictionary";
    return;
  }
  ScheduleWrite(flags);
}

void JsonPrefStore::RemoveValue(const std::string& key, uint32_t flags) {
  if (prefs_.RemoveByDottedPath(key))
    ReportValueChanged(key, flags);
}

void JsonPrefStore::RemoveValuesByPrefixSilently(const std::string& prefix) {
  if (prefs_.RemoveByDottedPath(prefix))
    ScheduleWrite(DEFAULT_PREF_WRITE_FLAGS);
}

bool JsonPrefStore::GetMutableValue(const std::string& key,
                                    base::Value** result) {
  base::Value* value = prefs_.FindByDottedPath(key);
  if (!value)
    return false;
  if (result)
    *result = value;
  return true;
}

void JsonPrefStore::ReportValueChanged(const std::string& key, uint32_t flags) {
  if (pref_filter_)
    pref_filter_->FilterUpdate(key);
  NotifyValueChanged(key);
  ScheduleWrite(flags);
}

void JsonPrefStore::NotifyValueChanged(const std::string& key) {
  for (PrefStore::Observer& observer : observers_)
    observer.OnPrefValueChanged(key);
}

bool JsonPrefStore::ReadOnly() const {
  return read_only_;
}

PersistentPrefStore::PrefReadError JsonPrefStore::GetReadError() const {
  return read_error_;
}

PersistentPrefStore::PrefReadError JsonPrefStore::ReadPrefs() {
  OnFileRead(ReadPrefsFromDisk(path_, !read_only_));
  return filtering_in_progress_ ? PREF_READ_ERROR_ASYNCHRONOUS_TASK_INCOMPLETE
                                : read_error_;
}

void JsonPrefStore::ReadPrefsAsync(ReadErrorDelegate* error_delegate) {
  initialized_ = false;
  error_delegate_.reset(error_delegate);

  const bool posted = file_task_runner_->PostTaskAndReplyWithResult(
      FROM_HERE,
      base::BindOnce(&JsonPrefStore::ReadPrefsFromDisk, path_, !read_only_),
      base::BindOnce(&JsonPrefStore::OnFileRead,
                     weak_ptr_factory_.GetWeakPtr()));
  if (posted)
    return;
  // Without a file sequence the file cannot be read here either (this
  // sequence must not block). Finish anyway, empty and read-only, so that
  // nobody waits forever and the file is left as it is.
  LOG(ERROR) << "Cannot read " << path_ << ": the file task runner is gone";
  auto result = std::make_unique<ReadResult>();
  result->error = PREF_READ_ERROR_FILE_OTHER;
  OnFileRead(std::move(result));
}

// static
std::unique_ptr<JsonPrefStore::ReadResult> JsonPrefStore::ReadPrefsFromDisk(
    const base::FilePath& path,
    bool writable) {
  auto result = std::make_unique<ReadResult>();
  if (path.empty()) {
    result->error = PREF_READ_ERROR_FILE_NOT_SPECIFIED;
    return result;
  }
  // A write cut short by a kill leaves its temporary file beside the file;
  // a store that will write is the one to clear it away.
  if (writable)
    base::ImportantFileWriter::DeleteStaleTemporaryFiles(path);

  // A FIFO or a device in the file's place would block start-up for good
  // or be read without end; it is refused like any other unreadable file.
  std::string contents;
  if (!base::ReadRegularFileToString(path, &contents)) {
    const int read_errno = errno;
    if (read_errno == ENOENT || read_errno == ENOTDIR) {
      result->error = PREF_READ_ERROR_NO_FILE;
      result->no_dir = !base::DirectoryExists(path.DirName());
    } else if (read_errno == EACCES || read_errno == EPERM) {
      result->error = PREF_READ_ERROR_ACCESS_DENIED;
    } else {
      result->error = PREF_READ_ERROR_FILE_OTHER;
    }
    return result;
  }

  base::JSONReader::ValueWithError parsed =
      base::JSONReader::ReadAndReturnValueWithError(contents);
  if (!parsed.has_value()) {
    LOG(WARNING) << "Preferences file " << path << " is corrupt ("
                 << base::JSONReader::FormatErrorMessage(parsed.error_line,
                                                         parsed.error_column,
                                                         parsed.error_message)
                 << "); starting with empty preferences";
    // Keep the broken file for inspection, out of the way of the next write.
    // An existing one means this happened before.
    const base::FilePath bad = GetBadFilePath(path);
    const bool bad_existed = base::PathExists(bad);
    if (writable && !base::Move(path, bad))
      LOG(WARNING) << "Could not move " << path << " to " << bad;
    result->error =
        bad_existed ? PREF_READ_ERROR_JSON_REPEAT : PREF_READ_ERROR_JSON_PARSE;
    return result;
  }
  if (!parsed.value->is_dict()) {
    LOG(WARNING) << "Preferences file " << path
                 << " does not hold a dictionary; leaving it untouched";
    result->error = PREF_READ_ERROR_JSON_TYPE;
    return result;
  }
  result->value = std::move(parsed.value);
  return result;
}

void JsonPrefStore::OnFileRead(std::unique_ptr<ReadResult> read_result) {
  base::Value::Dict unfiltered_prefs;
  read_error_ = read_result->error;
  switch (read_error_) {
    case PREF_READ_ERROR_ACCESS_DENIED:
    case PREF_READ_ERROR_FILE_OTHER:
    case PREF_READ_ERROR_FILE_LOCKED:
    case PREF_READ_ERROR_JSON_TYPE:
    case PREF_READ_ERROR_FILE_NOT_SPECIFIED:
      // The file may hold data we could not see; writing would destroy it.
      read_only_ = true;
      break;
    case PREF_READ_ERROR_NONE:
      unfiltered_prefs = std::move(*read_result->value).TakeDict();
      break;
    case PREF_READ_ERROR_NO_FILE:
      // First run: nothing to lose, the file is created by the first write.
      create_directory_before_write_ = read_result->no_dir;
      break;
    case PREF_READ_ERROR_JSON_PARSE:
    case PREF_READ_ERROR_JSON_REPEAT:
      break;
    case PREF_READ_ERROR_ASYNCHRONOUS_TASK_INCOMPLETE:
    case PREF_READ_ERROR_MAX_ENUM:
      NOTREACHED();
      break;
  }

  if (pref_filter_) {
    filtering_in_progress_ = true;
    pref_filter_->FilterOnLoad(base::BindOnce(&JsonPrefStore::FinalizeFileRead,
                                              weak_ptr_factory_.GetWeakPtr()),
                               std::move(unfiltered_prefs));
  } else {
    FinalizeFileRead(std::move(unfiltered_prefs), false);
  }
}

void JsonPrefStore::FinalizeFileRead(base::Value::Dict prefs,
                                     bool schedule_write) {
  filtering_in_progress_ = false;
  // Values set before the store was loaded are newer than the file; keep
  // them on top of it. (A repeated read simply replaces the contents.)
  if (!initialized_ && !prefs_.empty()) {
    prefs.Merge(std::move(prefs_));
    schedule_write = true;
  }
  prefs_ = std::move(prefs);
  initialized_ = true;

  if (schedule_write)
    ScheduleWrite(DEFAULT_PREF_WRITE_FLAGS);

  if (error_delegate_ && read_error_ != PREF_READ_ERROR_NONE)
    error_delegate_->OnError(read_error_);

  for (PrefStore::Observer& observer : observers_)
    observer.OnInitializationCompleted(true);
}

void JsonPrefStore::CommitPendingWrite(
    base::OnceClosure reply_callback,
    base::OnceClosure synchronous_done_callback) {
  // Lossy changes are flushed too: the caller wants everything on disk.
  SchedulePendingLossyWrites();
  if (writer_.HasPendingWrite() && !read_only_)
    writer_.DoScheduledWrite();

  // The file sequence runs tasks in order, so anything posted now runs after
  // the write above. When it no longer accepts tasks the write was done on
  // this thread already and the callbacks can run at once.
  if (synchronous_done_callback) {
    auto [posted, fallback] =
        base::SplitOnceCallback(std::move(synchronous_done_callback));
    if (!file_task_runner_->PostTask(FROM_HERE, std::move(posted)))
      std::move(fallback).Run();
  }
  if (reply_callback) {
    auto [posted, fallback] =
        base::SplitOnceCallback(std::move(reply_callback));
    if (!file_task_runner_->PostTaskAndReply(FROM_HERE, base::DoNothing(),
                                             std::move(posted))) {
      std::move(fallback).Run();
    }
  }
}

void JsonPrefStore::SchedulePendingLossyWrites() {
  if (pending_lossy_write_)
    writer_.ScheduleWrite(this);
}

void JsonPrefStore::OnStoreDeletionFromDisk() {
  if (pref_filter_)
    pref_filter_->OnStoreDeletionFromDisk();
}

void JsonPrefStore::RegisterOnNextWriteSynchronousCallbacks(
    base::OnceClosure before_next_write_callback,
    base::OnceCallback<void(bool success)> after_next_write_callback) {
  writer_.RegisterOnNextWriteCallbacks(std::move(before_next_write_callback),
                                       std::move(after_next_write_callback));
}

void JsonPrefStore::ScheduleWrite(uint32_t flags) {
  if (read_only_)
    return;
  if (flags & LOSSY_PREF_WRITE_FLAG)
    pending_lossy_write_ = true;
  else
    writer_.ScheduleWrite(this);
}

std::optional<std::string> JsonPrefStore::SerializeData() {
  pending_lossy_write_ = false;
  if (pref_filter_)
    pref_filter_->FilterSerializeData(prefs_);

  if (create_directory_before_write_) {
    create_directory_before_write_ = false;
    // Posted ahead of the write on the same sequence, so it happens first.
    const base::FilePath dir = path_.DirName();
    auto create = [](const base::FilePath& dir) {
      if (!base::CreateDirectory(dir))
        LOG(WARNING) << "Could not create " << dir;
    };
    auto [posted, fallback] =
        base::SplitOnceCallback(base::BindOnce(create, dir));
    if (!file_task_runner_->PostTask(FROM_HERE, std::move(posted))) {
      // The write falls back to this thread as well; see ImportantFileWriter.
      base::ScopedAllowBlocking allow_blocking;
      std::move(fallback).Run();
    }
  }

  std::string output;
  if (!base::JSONWriter::Write(prefs_, &output)) {
    LOG(ERROR) << "Preferences for " << path_
               << " hold values JSON cannot express; not writing them";
    return std::nullopt;
  }
  return output;
}
