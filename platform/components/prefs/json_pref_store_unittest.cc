/*
 * Drives JsonPrefStore against real files in a temporary directory and checks both what the store
 * reports and what ends up on disk. The usual path is to prepare the file, build a store over it,
 * read it, change values, commit, and compare the raw bytes. Writes happen on a thread-pool
 * sequence, so a test has to run the fixture's task environment before it can see one on disk.
 * Small observer and error-delegate helpers record the store's callbacks for comparison
 * afterwards.
 */
#include "components/prefs/json_pref_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/functional/bind.h"
#include "base/task/thread_pool.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"

namespace {

using PrefReadError = PersistentPrefStore::PrefReadError;

// Keeps notifications in arrival order, duplicates included, so a test can compare the whole
// sequence and notice an extra or missing call as well as a wrong one.
class RecordingObserver : public PrefStore::Observer {
 public:
  void OnPrefValueChanged(const std::string& key) override {
    changed.push_back(key);
  }
  void OnInitializationCompleted(bool succeeded) override {
    init_results.push_back(succeeded);
  }

  std::vector<std::string> changed;
  std::vector<bool> init_results;
};

// Writes through a pointer to the test's own variable, because the store owns the delegate and the
// test has no later access to it. The variable must stay alive until the read has finished. It
// stays empty if OnError() is not called, which tells a clean read from a failed one.
class RecordingErrorDelegate : public PersistentPrefStore::ReadErrorDelegate {
 public:
  explicit RecordingErrorDelegate(std::optional<PrefReadError>* out)
      : out_(out) {}
  void OnError(PrefReadError error) override { *out_ = error; }

 private:
  std::optional<PrefReadError>* out_;
};

class JsonPrefStoreTest : public testing::Test {
 protected:
  // Only the directory is created. The file is merely named, so a test that does not write it
  // starts from the missing-file case.
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    path_ = temp_dir_.GetPath().Append("Preferences");
  }

  // Each store gets its own file sequence, so the writes of two stores over one path are not
  // ordered against each other. A test that reuses a path has to let the first store finish before
  // going on.
  scoped_refptr<JsonPrefStore> MakeStore(const base::FilePath& path,
                                         bool read_only = false) {
    return base::MakeRefCounted<JsonPrefStore>(
        path, nullptr,
        base::ThreadPool::CreateSequencedTaskRunner(
            {base::MayBlock(), base::TaskShutdownBehavior::BLOCK_SHUTDOWN}),
        read_only);
  }

  // Commits and waits until the write has reached the disk.
  void CommitAndWait(JsonPrefStore* store) {
    // The quit closure is the reply callback, which runs on this sequence after the write is done,
    // so the wait cannot end early. Tests also call this on read-only stores and after a failed
    // serialization, so it depends on the reply coming even when nothing was written.
    store->CommitPendingWrite(env_.QuitClosure());
    env_.RunUntilQuit();
  }

  // A file that cannot be read gives nullopt rather than an empty string, so a missing file does
  // not pass for an empty one in a comparison.
  std::optional<std::string> Contents(const base::FilePath& path) {
    std::string contents;
    if (!base::ReadFileToString(path, &contents))
      return std::nullopt;
    return contents;
  }

  // Declared first, so it is constructed before the other members and destroyed after them.
  // MakeStore() needs it for its thread-pool runner.
  base::test::TaskEnvironment env_;
  base::ScopedTempDir temp_dir_;
  base::FilePath path_;
};

TEST_F(JsonPrefStoreTest, MissingFileStartsEmptyAndIsCreatedOnCommit) {
  // The directory is missing too, as for a session that never ran.
  const base::FilePath path =
      temp_dir_.GetPath().Append("Partitions/new").Append("Preferences");
  auto store = MakeStore(path);
  EXPECT_EQ(store->ReadPrefs(), PersistentPrefStore::PREF_READ_ERROR_NO_FILE);
  EXPECT_TRUE(store->IsInitializationComplete());
  EXPECT_FALSE(store->ReadOnly());
  EXPECT_TRUE(store->GetValues().empty());

  // Neither "Partitions" nor "new" exists at this point, so this first write has to create both
  // levels before the file can appear.
  store->SetValue("a", base::Value(1),
                  WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS);
  CommitAndWait(store.get());
  EXPECT_EQ(Contents(path), R"({"a":1})");
}

TEST_F(JsonPrefStoreTest, CorruptFileIsMovedAsideAndStoreStaysUsable) {
  const base::FilePath bad = JsonPrefStore::GetBadFilePath(path_);
  EXPECT_EQ(bad, temp_dir_.GetPath().Append("Preferences.bad"));
  ASSERT_TRUE(base::WriteFile(path_, "{\"a\": 1,"));

  auto store = MakeStore(path_);
  EXPECT_EQ(store->ReadPrefs(),
            PersistentPrefStore::PREF_READ_ERROR_JSON_PARSE);
  EXPECT_TRUE(store->IsInitializationComplete());
  EXPECT_FALSE(store->ReadOnly());
  EXPECT_TRUE(store->GetValues().empty());
  // Moved, not copied: the original name is free again and the broken bytes survive unchanged
  // under the new one.
  EXPECT_FALSE(base::PathExists(path_));
  EXPECT_EQ(Contents(bad), "{\"a\": 1,");

  store->SetValue("b", base::Value("ok"),
                  WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS);
  CommitAndWait(store.get());
  EXPECT_EQ(Contents(path_), R"({"b":"ok"})");

  // Corrupt again: the earlier evidence is there, which is reported.
  ASSERT_TRUE(base::WriteFile(path_, "garbage"));
  // The first store is still alive, but its commit left nothing pending, so it does not write over
  // the garbage. The existing bad file is what turns JSON_PARSE into JSON_REPEAT.
  auto again = MakeStore(path_);
  EXPECT_EQ(again->ReadPrefs(),
            PersistentPrefStore::PREF_READ_ERROR_JSON_REPEAT);
  // The newer corrupt file replaces the earlier one; just the latest is kept.
  EXPECT_EQ(Contents(bad), "garbage");
}

TEST_F(JsonPrefStoreTest, UnusableFilesAreLeftUntouched) {
  enum class Kind { kFile, kDirectory, kFifo, kLinkToDevice };
  struct Case {
    const char* name;
    Kind kind;
    // What a regular file holds.
    const char* contents;
    PrefReadError expected;
  };
  const Case cases[] = {
      {"list root", Kind::kFile, "[1, 2]",
       PersistentPrefStore::PREF_READ_ERROR_JSON_TYPE},
      {"string root", Kind::kFile, "\"x\"",
       PersistentPrefStore::PREF_READ_ERROR_JSON_TYPE},
      {"directory", Kind::kDirectory, nullptr,
       PersistentPrefStore::PREF_READ_ERROR_FILE_OTHER},
      // Opening it for reading would wait for a writer that never comes.
      {"fifo", Kind::kFifo, nullptr,
       PersistentPrefStore::PREF_READ_ERROR_FILE_OTHER},
      // Reads as empty; a link to /dev/zero would read without end.
      {"link to a device", Kind::kLinkToDevice, nullptr,
       PersistentPrefStore::PREF_READ_ERROR_FILE_OTHER},
  };
  const base::FilePath device("/dev/null");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name doubles as the file name, so each case has its own path and its own bad path:
    // "list root" would be moved to "list root.bad". Leftovers of one case cannot affect the next.
    const base::FilePath path = temp_dir_.GetPath().Append(c.name);
    switch (c.kind) {
      case Kind::kFile:
        ASSERT_TRUE(base::WriteFile(path, c.contents));
        break;
      case Kind::kDirectory:
        ASSERT_TRUE(base::CreateDirectory(path));
        break;
      case Kind::kFifo:
        ASSERT_EQ(mkfifo(path.value().c_str(), 0600), 0);
        break;
      case Kind::kLinkToDevice:
        ASSERT_TRUE(base::CreateSymbolicLink(device, path));
        break;
    }

    auto store = MakeStore(path);
    EXPECT_EQ(store->ReadPrefs(), c.expected);
    EXPECT_TRUE(store->IsInitializationComplete());
    EXPECT_TRUE(store->ReadOnly()) << "must not overwrite what it can't read";
    EXPECT_TRUE(store->GetValues().empty());

    // Gives the commit something to write. Without a change, an untouched file would prove nothing
    // about the read-only state.
    store->SetValue("k", base::Value(true),
                    WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS);
    CommitAndWait(store.get());
    struct stat info;
    // lstat() looks at the entry itself instead of following a link, so the call succeeds only if
    // something still stands at this path.
    ASSERT_EQ(lstat(path.value().c_str(), &info), 0);
    switch (c.kind) {
      case Kind::kFile:
        EXPECT_EQ(Contents(path), c.contents);
        break;
      case Kind::kDirectory:
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        break;
      // Only the type is checked, since opening the FIFO to read its contents would block the test
      // as well.
      case Kind::kFifo:
        EXPECT_TRUE(S_ISFIFO(info.st_mode));
        break;
      case Kind::kLinkToDevice: {
        base::FilePath target;
        EXPECT_TRUE(base::ReadSymbolicLink(path, &target));
        EXPECT_EQ(target, device);
        break;
      }
    }
    // A wrong root type or an unreadable entry is not treated as corruption, so nothing is moved
    // aside.
    EXPECT_FALSE(base::PathExists(JsonPrefStore::GetBadFilePath(path)));
  }
}

TEST_F(JsonPrefStoreTest, UnreadableFileIsAccessDenied) {
  if (geteuid() == 0)
    GTEST_SKIP() << "root reads files regardless of their mode";
  ASSERT_TRUE(base::WriteFile(path_, R"({"a":1})"));
  ASSERT_TRUE(base::SetPosixFilePermissions(path_, 0));
  auto store = MakeStore(path_);
  EXPECT_EQ(store->ReadPrefs(),
            PersistentPrefStore::PREF_READ_ERROR_ACCESS_DENIED);
  EXPECT_TRUE(store->ReadOnly());
  // Restored only so that the test itself can read the file back.
  ASSERT_TRUE(base::SetPosixFilePermissions(path_, 0600));
  EXPECT_EQ(Contents(path_), R"({"a":1})");
}

TEST_F(JsonPrefStoreTest, CommitWritesSortedCompactJsonWithMode0600) {
  // The spaces matter: the store writes compact JSON, so the original bytes can be told from a
  // rewritten file.
  ASSERT_TRUE(base::WriteFile(path_, R"({"z": {"keep": [1, 2]}})"));
  auto store = MakeStore(path_);
  ASSERT_EQ(store->ReadPrefs(), PersistentPrefStore::PREF_READ_ERROR_NONE);

  const uint32_t flags = WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS;
  // The names are set out of order, "b.c" before "a" and "b.a", so sorted output at both levels
  // cannot come from insertion order.
  store->SetValue("b.c", base::Value(1), flags);
  store->SetValue("a", base::Value("x"), flags);
  store->SetValue("b.a", base::Value(true), flags);
  store->SetValue("d", base::Value(1.5), flags);

  // Dotted names address nested dictionaries.
  const base::Value* value = nullptr;
  ASSERT_TRUE(store->GetValue("b.c", &value));
  EXPECT_EQ(*value, base::Value(1));
  ASSERT_TRUE(store->GetValue("b", &value));
  EXPECT_TRUE(value->is_dict());
  // A null result pointer turns the lookup into a plain existence test. "b.missing" fails for want
  // of the key, "a.x" because "a" holds a string and has nothing beneath it.
  EXPECT_FALSE(store->GetValue("b.missing", nullptr));
  EXPECT_FALSE(store->GetValue("a.x", nullptr));

  // Batched: nothing reaches the disk before the commit interval or commit.
  env_.RunUntilIdle();
  EXPECT_EQ(Contents(path_), R"({"z": {"keep": [1, 2]}})");

  CommitAndWait(store.get());
  // The whole dictionary is written, not just the changes, so "z", which was only loaded from the
  // file, survives beside the new keys.
  EXPECT_EQ(Contents(path_),
            R"({"a":"x","b":{"a":true,"c":1},"d":1.5,"z":{"keep":[1,2]}})");
  int mode = 0;
  ASSERT_TRUE(base::GetPosixFilePermissions(path_, &mode));
  EXPECT_EQ(mode, 0600);

  // A name running through a non-dictionary is refused, data kept.
  store->SetValue("a.b", base::Value(2), flags);
  ASSERT_TRUE(store->GetValue("a", &value));
  EXPECT_EQ(*value, base::Value("x"));

  // Removing the last entry of a nested dictionary removes the dictionary.
  store->RemoveValue("b.a", flags);
  // After the first removal "b" still holds "c" and stays; this one empties it, and "b" goes too.
  store->RemoveValue("b.c", flags);
  EXPECT_FALSE(store->GetValue("b", nullptr));
}

TEST_F(JsonPrefStoreTest, ObserversHearRealChangesOnly) {
  auto store = MakeStore(path_);
  RecordingObserver observer;
  store->AddObserver(&observer);
  store->ReadPrefs();
  // The file does not exist, yet initialization counts as succeeded, because a first run is not a
  // failure.
  EXPECT_EQ(observer.init_results, std::vector<bool>{true});

  const uint32_t flags = WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS;
  store->SetValue("x", base::Value(1), flags);
  store->SetValue("x", base::Value(1), flags);  // Same value.
  store->SetValue("x", base::Value(2), flags);
  store->SetValueSilently("y", base::Value(3), flags);
  store->RemoveValue("missing", flags);
  store->RemoveValue("y", flags);
  store->ReportValueChanged("z", flags);
  // Setting 1 and then 2 gives the two "x" entries, and the repeated 1 gives none. "y" comes from
  // its removal, not from the silent set. Removing "missing" changes nothing, and "z" is announced
  // on request although it was never set.
  EXPECT_EQ(observer.changed, (std::vector<std::string>{"x", "x", "y", "z"}));

  store->RemoveObserver(&observer);
  store->SetValue("x", base::Value(5), flags);
  EXPECT_EQ(observer.changed.size(), 4u);
}

TEST_F(JsonPrefStoreTest, LossyChangesWaitForCommit) {
  auto store = MakeStore(path_);
  store->ReadPrefs();
  bool wrote = false;
  // The flag is set just before a write begins, so it reveals a write even where comparing
  // contents would not. The second callback is left null because the outcome is checked through
  // the file.
  store->RegisterOnNextWriteSynchronousCallbacks(
      base::BindOnce([](bool* wrote) { *wrote = true; }, &wrote),
      base::OnceCallback<void(bool)>());
  store->SetValue("lossy", base::Value(1),
                  WriteablePrefStore::LOSSY_PREF_WRITE_FLAG);
  store->SchedulePendingLossyWrites();
  // Scheduled, but the 10 s interval has not passed.
  env_.RunUntilIdle();
  EXPECT_FALSE(wrote);

  // A commit includes lossy changes and does not wait for the interval.
  CommitAndWait(store.get());
  EXPECT_TRUE(wrote);
  EXPECT_EQ(Contents(path_), R"({"lossy":1})");
}

TEST_F(JsonPrefStoreTest, ReleasingTheStoreFlushesPendingChanges) {
  {
    // This is the only reference, so the end of the scope destroys the store. With no commit in
    // the test, destruction is what must get the value written.
    auto store = MakeStore(path_);
    store->ReadPrefs();
    store->SetValue("kept", base::Value("yes"),
                    WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS);
  }
  env_.RunUntilIdle();
  EXPECT_EQ(Contents(path_), R"({"kept":"yes"})");

  // A new store can know the value only from the file, not from memory left by the first.
  auto reread = MakeStore(path_);
  EXPECT_EQ(reread->ReadPrefs(), PersistentPrefStore::PREF_READ_ERROR_NONE);
  const base::Value* value = nullptr;
  ASSERT_TRUE(reread->GetValue("kept", &value));
  EXPECT_EQ(*value, base::Value("yes"));
}

TEST_F(JsonPrefStoreTest, ValuesJsonCannotHoldDoNotClobberTheFile) {
  ASSERT_TRUE(base::WriteFile(path_, R"({"a":1})"));
  auto store = MakeStore(path_);
  store->ReadPrefs();
  // JSON has no notation for NaN, so the contents cannot be serialized. The old file must then
  // stay whole instead of being replaced by something empty or partial.
  store->SetValue("nan", base::Value(std::numeric_limits<double>::quiet_NaN()),
                  WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS);
  CommitAndWait(store.get());
  EXPECT_EQ(Contents(path_), R"({"a":1})");
}

TEST_F(JsonPrefStoreTest, ReadOnlyStoreNeverWrites) {
  ASSERT_TRUE(base::WriteFile(path_, R"({"a":1})"));
  auto store = MakeStore(path_, /*read_only=*/true);
  EXPECT_EQ(store->ReadPrefs(), PersistentPrefStore::PREF_READ_ERROR_NONE);
  EXPECT_TRUE(store->ReadOnly());
  store->SetValue("a", base::Value(2),
                  WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS);
  const base::Value* value = nullptr;
  ASSERT_TRUE(store->GetValue("a", &value));
  EXPECT_EQ(*value, base::Value(2)) << "changes still apply in memory";
  CommitAndWait(store.get());
  EXPECT_EQ(Contents(path_), R"({"a":1})");

  // Nor does it move a corrupt file.
  ASSERT_TRUE(base::WriteFile(path_, "{"));
  auto corrupt = MakeStore(path_, /*read_only=*/true);
  // The parse error is reported as for a writable store; only the move is skipped.
  EXPECT_EQ(corrupt->ReadPrefs(),
            PersistentPrefStore::PREF_READ_ERROR_JSON_PARSE);
  EXPECT_EQ(Contents(path_), "{");
}

TEST_F(JsonPrefStoreTest, ReadingClearsAKilledWritersTemporaryFile) {
  ASSERT_TRUE(base::WriteFile(path_, R"({"a":1})"));
  // As a write killed before its rename leaves it.
  const base::FilePath stale =
      temp_dir_.GetPath().Append(".Preferences.k9Zq2x");
  // Cut off in mid-value, so it could not be parsed if it were ever taken for the real file.
  ASSERT_TRUE(base::WriteFile(stale, R"({"a":)"));

  // The read-only store has to go first: the writable one below deletes the stale file, which
  // would leave this check nothing to find.
  EXPECT_EQ(MakeStore(path_, /*read_only=*/true)->ReadPrefs(),
            PersistentPrefStore::PREF_READ_ERROR_NONE);
  EXPECT_TRUE(base::PathExists(stale)) << "a read-only store changes nothing";

  EXPECT_EQ(MakeStore(path_)->ReadPrefs(),
            PersistentPrefStore::PREF_READ_ERROR_NONE);
  EXPECT_FALSE(base::PathExists(stale));
  EXPECT_EQ(Contents(path_), R"({"a":1})");
}

TEST_F(JsonPrefStoreTest, AsyncReadCompletesLaterAndReportsErrors) {
  struct Case {
    const char* contents;
    // Empty means the delegate must not be called at all.
    std::optional<PrefReadError> reported;
    bool has_a;
  };
  const Case cases[] = {
      {R"({"a": 1})", std::nullopt, true},
      {"not json", PersistentPrefStore::PREF_READ_ERROR_JSON_PARSE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    ASSERT_TRUE(base::WriteFile(path_, c.contents));
    // A leftover bad file would change the expected JSON_PARSE into JSON_REPEAT. In the first case
    // there is nothing to delete, and that has to count as success.
    ASSERT_TRUE(base::DeleteFile(JsonPrefStore::GetBadFilePath(path_)));
    auto store = MakeStore(path_);
    RecordingObserver observer;
    store->AddObserver(&observer);
    std::optional<PrefReadError> reported;
    // The store takes ownership of the delegate, so the test does not delete it.
    store->ReadPrefsAsync(new RecordingErrorDelegate(&reported));
    EXPECT_FALSE(store->IsInitializationComplete());

    // Set while the read is under way: newer than the file, so it stays.
    store->SetValue("early", base::Value(true),
                    WriteablePrefStore::DEFAULT_PREF_WRITE_FLAGS);

    env_.RunUntilIdle();
    EXPECT_TRUE(store->IsInitializationComplete());
    // True even for the unparsable file: the store is usable, and the error travels through the
    // delegate alone.
    EXPECT_EQ(observer.init_results, std::vector<bool>{true});
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(store->GetValue("a", nullptr), c.has_a);
    EXPECT_TRUE(store->GetValue("early", nullptr));
    // The observer is declared after the store and so destroyed before it; left registered, it
    // would be a dangling pointer in the store's list.
    store->RemoveObserver(&observer);
    // The store writes "early" out; let that land before the next case
    // rewrites the file, or it would overwrite the next case's contents.
    CommitAndWait(store.get());
  }
}

}  // namespace
