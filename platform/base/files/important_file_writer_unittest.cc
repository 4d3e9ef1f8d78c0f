/*
 * Exercises ImportantFileWriter against real temporary directories, in two groups. The clean-up
 * tests fill a directory by hand, run DeleteStaleTemporaryFiles() and compare what is left. The
 * scheduling tests share a fixture whose task environment supplies the runner, so the order is to
 * request a write, check that nothing is on disk, drain the loop and then read the file.
 * CountingSerializer shows when data is asked for, apart from when it is written, and
 * RefusingTaskRunner forces the path where posting fails.
 */
#include "base/files/important_file_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "base/files/file_util.h"
#include "base/files/scoped_file.h"
#include "base/files/scoped_temp_dir.h"
#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/task/sequenced_task_runner.h"
#include "base/test_support/entry_names.h"
#include "base/test_support/task_environment.h"
#include "base/time/time.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Hands out whatever data it is set to and counts how often it was asked.
class CountingSerializer : public ImportantFileWriter::DataSerializer {
 public:
  // Counted before the result is known, so a failing call, which a test gets by setting `data` to
  // nullopt, shows up in `calls` as well.
  std::optional<std::string> SerializeData() override {
    ++calls;
    return data;
  }

  // Read only when SerializeData() runs, so a test can change it after ScheduleWrite() and expect
  // the newer value in the file.
  std::optional<std::string> data = "data";
  int calls = 0;
};

// A runner that no longer accepts work, as after shutdown.
class RefusingTaskRunner : public SequencedTaskRunner {
 public:
  // False tells the caller that the task was not taken; the closure is destroyed without having
  // run.
  bool PostDelayedTask(const Location&, OnceClosure, TimeDelta) override {
    return false;
  }
  bool PostNonNestableDelayedTask(const Location&,
                                  OnceClosure,
                                  TimeDelta) override {
    return false;
  }
  bool RunsTasksInCurrentSequence() const override { return false; }

 private:
  ~RefusingTaskRunner() override = default;
};

class ImportantFileWriterScheduleTest : public testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs with an empty path_.
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    // The file is only named, not created, so its existence later proves that a write took place.
    path_ = temp_dir_.GetPath().Append("state");
  }

  // Writes go to the main thread so that RunUntilIdle() decides exactly when
  // they happen.
  scoped_refptr<SequencedTaskRunner> main_runner() {
    return env_.GetMainThreadTaskRunner();
  }

  // A failed read gives nullopt, which keeps a missing file apart from an empty one.
  std::optional<std::string> Contents() {
    std::string contents;
    if (!ReadFileToString(path_, &contents))
      return std::nullopt;
    return contents;
  }

  // Declared first, so it is destroyed last; writers are locals of the test bodies and are gone
  // before it.
  test::TaskEnvironment env_;
  ScopedTempDir temp_dir_;
  FilePath path_;
};

// The names to be removed are a dot, the target's base name, a dot and six letters or digits. Each
// of the other entries breaks one part of that pattern, is locked, or is not a regular file.
TEST(ImportantFileWriterCleanUpTest,
     RemovesOnlyUnlockedTemporaryFilesOfThePath) {
  ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  ScopedTempDir elsewhere;
  ASSERT_TRUE(elsewhere.CreateUniqueTempDir());
  const FilePath path = dir.GetPath().Append("Local State");
  auto make = [&](const char* name) {
    return WriteFile(dir.GetPath().Append(name), "x");
  };
  ASSERT_TRUE(make("Local State"));
  ASSERT_TRUE(make(".Local State.Ab3dE6"));  // a killed writer's
  ASSERT_TRUE(make(".Local State.0000zz"));  // and another one
  // A write in progress holds its file locked.
  ASSERT_TRUE(make(".Local State.Live01"));
  // An flock() lock belongs to the open file description, so another open of the same file meets
  // the lock even within this process. No second process is needed to play the live writer.
  ScopedFD live(
      open(dir.GetPath().Append(".Local State.Live01").value().c_str(),
           O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(live.is_valid());
  ASSERT_EQ(flock(live.get(), LOCK_EX), 0);
  // Not of this writer, or not a temporary file at all.
  ASSERT_TRUE(make(".Local State.Ab3dE"));
  // Seven characters after the last dot, and five in the line above: only exactly six will do.
  ASSERT_TRUE(make(".Local State.Ab3dE67"));
  // The length is right, but '-' is neither a letter nor a digit.
  ASSERT_TRUE(make(".Local State.Ab-dE6"));
  ASSERT_TRUE(make(".Preferences.Ab3dE6"));
  ASSERT_TRUE(make(".kestrune.Ab3dE6"));
  // The suffix fits, but the leading dot is missing.
  ASSERT_TRUE(make("Local State.Ab3dE6"));
  // This name and the link's below do match the pattern, so only the type of the entry can spare
  // them.
  ASSERT_TRUE(CreateDirectory(dir.GetPath().Append(".Local State.Dir001")));
  const FilePath outside = elsewhere.GetPath().Append("target");
  ASSERT_TRUE(WriteFile(outside, "kept"));
  ASSERT_TRUE(
      CreateSymbolicLink(outside, dir.GetPath().Append(".Local State.Lnk001")));

  ImportantFileWriter::DeleteStaleTemporaryFiles(path);
  // Twelve entries were made and ten remain: the two that go are the unlocked .Ab3dE6 and .0000zz
  // files of "Local State".
  EXPECT_EQ(
      test::EntryNames(dir.GetPath()),
      (std::set<std::string>{".Local State.Ab-dE6", ".Local State.Ab3dE",
                             ".Local State.Ab3dE67", ".Local State.Dir001",
                             ".Local State.Live01", ".Local State.Lnk001",
                             ".Preferences.Ab3dE6", ".kestrune.Ab3dE6",
                             "Local State", "Local State.Ab3dE6"}));
  // Checked on its own because the listing covers only `dir`, and would not show that a link had
  // been followed and its target deleted.
  EXPECT_TRUE(PathExists(outside));

  // Once its writer is gone, the file is stale too.
  live.reset();
  ImportantFileWriter::DeleteStaleTemporaryFiles(path);
  EXPECT_FALSE(PathExists(dir.GetPath().Append(".Local State.Live01")));
}

TEST(ImportantFileWriterCleanUpTest, WritesSurviveCleanUpsMeanwhile) {
  ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const FilePath path = dir.GetPath().Append("Local State");
  // Another start cleaning up while this one writes, as two processes on
  // one directory would.
  std::atomic<bool> writing{true};
  // The thread uses `writing` and `path` by reference, so it has to be joined before they go out
  // of scope.
  std::thread cleaner([&] {
    while (writing)
      ImportantFileWriter::DeleteStaleTemporaryFiles(path);
  });
  // Counted rather than asserted in the loop: an ASSERT would return while the thread is still
  // joinable, and destroying a joinable std::thread terminates the process.
  int failures = 0;
  for (int i = 0; i < 300; ++i) {
    if (!ImportantFileWriter::WriteFileAtomically(path, std::to_string(i)))
      ++failures;
  }
  // Has to come before join(), which would otherwise wait for a loop that never ends.
  writing = false;
  cleaner.join();
  EXPECT_EQ(failures, 0);
  std::string contents;
  ASSERT_TRUE(ReadFileToString(path, &contents));
  EXPECT_EQ(contents, "299");
  // The target is alone in the directory, so the 300 writes have left no temporary file behind.
  EXPECT_EQ(test::EntryNames(dir.GetPath()),
            std::set<std::string>{"Local State"});
}

// 255 bytes is the usual limit for a single file name. A full temporary name would take 1 + 255 +
// 1 + 6 = 263, so the target's part has to be cut.
TEST(ImportantFileWriterCleanUpTest, LongTargetNamesStillWrite) {
  ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const FilePath path = dir.GetPath().Append(std::string(255, 'n'));
  ASSERT_TRUE(ImportantFileWriter::WriteFileAtomically(path, "long"));
  std::string contents;
  ASSERT_TRUE(ReadFileToString(path, &contents));
  EXPECT_EQ(contents, "long");

  // 1 + 247 + 1 + 6 = 255, so 247 characters of the target's name are what fits. Clean-up has to
  // cut the name at the same place as the writer, or it would not recognise such files.
  const FilePath stale =
      dir.GetPath().Append("." + std::string(247, 'n') + ".Ab3dE6");
  ASSERT_TRUE(WriteFile(stale, "x"));
  ImportantFileWriter::DeleteStaleTemporaryFiles(path);
  EXPECT_FALSE(PathExists(stale));
  EXPECT_TRUE(PathExists(path));
}

TEST_F(ImportantFileWriterScheduleTest, WriteNowRunsOnTaskRunnerWithMode0600) {
  ImportantFileWriter writer(path_, main_runner());
  // Optional, so that a callback that never ran differs from one that reported false.
  std::optional<bool> success;
  bool before_ran = false;
  writer.RegisterOnNextWriteCallbacks(
      BindOnce([](bool* ran) { *ran = true; }, &before_ran),
      BindOnce([](std::optional<bool>* out, bool ok) { *out = ok; }, &success));

  writer.WriteNow("hello");
  EXPECT_FALSE(PathExists(path_)) << "must not write on the calling thread";

  env_.RunUntilIdle();
  EXPECT_EQ(Contents(), "hello");
  int mode = 0;
  ASSERT_TRUE(GetPosixFilePermissions(path_, &mode));
  EXPECT_EQ(mode, 0600);
  EXPECT_TRUE(before_ran);
  EXPECT_EQ(success, true);

  // The callbacks belonged to that write only.
  success.reset();
  writer.WriteNow("again");
  env_.RunUntilIdle();
  EXPECT_EQ(Contents(), "again");
  // Still empty after the reset; a callback kept for the second write would have filled it again.
  EXPECT_FALSE(success.has_value());
}

TEST_F(ImportantFileWriterScheduleTest, FailedWriteIsReported) {
  // The parent directories do not exist, which makes the write fail once it runs.
  ImportantFileWriter writer(temp_dir_.GetPath().Append("missing/dir/file"),
                             main_runner());
  std::optional<bool> success;
  writer.RegisterOnNextWriteCallbacks(
      OnceClosure(),
      BindOnce([](std::optional<bool>* out, bool ok) { *out = ok; }, &success));
  writer.WriteNow("x");
  env_.RunUntilIdle();
  EXPECT_EQ(success, false);
}

TEST_F(ImportantFileWriterScheduleTest, ScheduledWritesCoalesceIntoOne) {
  // An hour outlasts the test, so the explicit DoScheduledWrite() is the only trigger for the
  // write.
  ImportantFileWriter writer(path_, main_runner(), Hours(1));
  CountingSerializer first, second;
  EXPECT_FALSE(writer.HasPendingWrite());

  writer.ScheduleWrite(&first);
  writer.ScheduleWrite(&first);
  // The last serializer given wins, and `first` is never asked at all.
  writer.ScheduleWrite(&second);
  EXPECT_TRUE(writer.HasPendingWrite());
  second.data = "latest";

  // Not due yet: nothing is serialised or written.
  env_.RunUntilIdle();
  EXPECT_EQ(first.calls + second.calls, 0);
  EXPECT_FALSE(PathExists(path_));

  writer.DoScheduledWrite();
  EXPECT_FALSE(writer.HasPendingWrite());
  EXPECT_EQ(first.calls, 0);
  // Already 1 before the loop is drained: serialising happens inside DoScheduledWrite(), on the
  // calling thread.
  EXPECT_EQ(second.calls, 1);
  env_.RunUntilIdle();
  EXPECT_EQ(Contents(), "latest");

  // Nothing left to do.
  writer.DoScheduledWrite();
  EXPECT_EQ(second.calls, 1);
}

TEST_F(ImportantFileWriterScheduleTest, TimerWritesOnceAfterTheInterval) {
  ImportantFileWriter writer(path_, main_runner(), Milliseconds(10));
  CountingSerializer serializer;
  // The callback ends the loop, so the test waits for the write itself and not for a guessed time.
  writer.RegisterOnNextWriteCallbacks(
      OnceClosure(), BindOnce([](RepeatingClosure quit, bool) { quit.Run(); },
                              env_.QuitClosure()));
  writer.ScheduleWrite(&serializer);
  writer.ScheduleWrite(&serializer);
  env_.RunUntilQuit();

  EXPECT_EQ(serializer.calls, 1);
  EXPECT_FALSE(writer.HasPendingWrite());
  EXPECT_EQ(Contents(), "data");
}

TEST_F(ImportantFileWriterScheduleTest, EarlyWriteEndsTheBatch) {
  // A zero interval makes the timer task due at once, so RunUntilIdle()
  // runs it: it must find nothing left to write.
  ImportantFileWriter writer(path_, main_runner(), TimeDelta());
  CountingSerializer serializer;
  writer.ScheduleWrite(&serializer);
  writer.DoScheduledWrite();
  env_.RunUntilIdle();
  // A timer task that wrote again would make this 2.
  EXPECT_EQ(serializer.calls, 1);

  // A later schedule starts a new batch with its own timer.
  serializer.data = "second";
  writer.ScheduleWrite(&serializer);
  env_.RunUntilIdle();
  // DoScheduledWrite() was not called for this batch, so only the timer can have raised the count.
  EXPECT_EQ(serializer.calls, 2);
  EXPECT_FALSE(writer.HasPendingWrite());
  EXPECT_EQ(Contents(), "second");
}

TEST_F(ImportantFileWriterScheduleTest, DestructorFlushesPendingWrite) {
  // Outlives the writer on purpose, because the writer's destructor still calls it.
  CountingSerializer serializer;
  {
    ImportantFileWriter writer(path_, main_runner(), Hours(1));
    writer.ScheduleWrite(&serializer);
  }
  EXPECT_EQ(serializer.calls, 1);
  // The data was taken in the destructor, but the file is checked only after draining the runner
  // given to the writer.
  env_.RunUntilIdle();
  EXPECT_EQ(Contents(), "data");
}

TEST_F(ImportantFileWriterScheduleTest, SerializerFailureKeepsOldFile) {
  ASSERT_TRUE(WriteFile(path_, "old"));
  ImportantFileWriter writer(path_, main_runner(), Hours(1));
  CountingSerializer serializer;
  serializer.data = std::nullopt;
  writer.ScheduleWrite(&serializer);
  writer.DoScheduledWrite();
  env_.RunUntilIdle();
  EXPECT_EQ(serializer.calls, 1);
  // A failed serialisation ends the batch as well; it does not stay pending for another try.
  EXPECT_FALSE(writer.HasPendingWrite());
  EXPECT_EQ(Contents(), "old");
}

TEST_F(ImportantFileWriterScheduleTest, WritesInlineWhenRunnerRefuses) {
  ImportantFileWriter writer(path_, MakeRefCounted<RefusingTaskRunner>());
  writer.WriteNow("kept");
  // The loop is not run first, so the write must have been finished inside WriteNow().
  EXPECT_EQ(Contents(), "kept");
}

TEST_F(ImportantFileWriterScheduleTest, ScheduleWithoutSequenceWritesAtOnce) {
  CountingSerializer serializer;
  const FilePath path = path_;
  // A bare thread has no task runner to time the write with.
  std::thread thread([&serializer, path] {
    // This ASSERT leaves only the lambda, not the test; the checks after join() would then fail
    // too.
    ASSERT_FALSE(SequencedTaskRunner::HasCurrentDefault());
    ImportantFileWriter writer(path, MakeRefCounted<RefusingTaskRunner>());
    writer.ScheduleWrite(&serializer);
    EXPECT_FALSE(writer.HasPendingWrite());
  });
  thread.join();
  // join() orders the thread's increment before this read, so the plain int needs no lock.
  EXPECT_EQ(serializer.calls, 1);
  EXPECT_EQ(Contents(), "data");
}

}  // namespace
}  // namespace base
