/*
 * Runs the snapshot writers against real files in temporary directories and checks both the JSON
 * they produce and what they leave on disk after a failure. Success is judged by parsing the
 * output, so a truncated snapshot would be caught. Failure is judged by comparing the old file's
 * contents and the directory listing with their state before the call.
 */
#include "shell/common/heap_snapshot.h"

#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "base/files/file.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "nlohmann/json.hpp"

namespace kestrune {
namespace {

using HeapSnapshotTest = gin::V8Test;

// The brackets written around the snapshot turn the file into a one-element JSON array. It parses
// only if the snapshot started right after the first byte and left the file position at its own
// end.
TEST_F(HeapSnapshotTest, WritesACompleteJsonSnapshotAtThePosition) {
  base::ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  const base::FilePath path = temp_dir.GetPath().Append("s.heapsnapshot");
  {
    base::File file(path, base::File::FLAG_CREATE | base::File::FLAG_WRITE);
    ASSERT_TRUE(file.IsValid());
    // The caller's own bytes before the snapshot stay.
    ASSERT_EQ(file.WriteAtCurrentPos("[", 1), 1);
    EXPECT_TRUE(TakeHeapSnapshot(isolate(), &file));
    ASSERT_EQ(file.WriteAtCurrentPos("]", 1), 1);
    // The caller closes it.
    EXPECT_TRUE(file.IsValid());
  }
  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(path, &contents));
  // The snapshot is bigger than one chunk, so several writes made it.
  EXPECT_GT(contents.size(), 65536u);
  // With exceptions off, a syntax error gives a discarded value, which the next assertion reports
  // as an ordinary test failure.
  const nlohmann::json parsed =
      nlohmann::json::parse(contents, nullptr, /*allow_exceptions=*/false);
  ASSERT_FALSE(parsed.is_discarded());
  ASSERT_TRUE(parsed.is_array());
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_TRUE(parsed[0].contains("snapshot"));
  EXPECT_TRUE(parsed[0]["nodes"].is_array());
}

// The invalid and null files are refused before a snapshot is taken. The device opens normally, so
// there the failure has to come from a chunk write that aborts the serialization.
TEST_F(HeapSnapshotTest, FailsForUnusableFiles) {
  base::File invalid;
  EXPECT_FALSE(TakeHeapSnapshot(isolate(), &invalid));
  EXPECT_FALSE(TakeHeapSnapshot(isolate(), nullptr));

  // Every write to this device fails as on a full disk.
  base::File full(base::FilePath("/dev/full"),
                  base::File::FLAG_OPEN | base::File::FLAG_WRITE);
  // The skip gives up only the device check; the two expectations above have already run.
  if (!full.IsValid())
    GTEST_SKIP() << "no /dev/full";
  EXPECT_FALSE(TakeHeapSnapshot(isolate(), &full));
  EXPECT_TRUE(full.IsValid());
}

// Lists the names in `dir` as a set, so comparisons don't depend on the order readdir returns. A
// directory that cannot be opened gives an empty set.
std::set<std::string> DirectoryEntries(const base::FilePath& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.value().c_str())) {
    while (dirent* entry = readdir(d)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..")
        names.insert(name);
    }
    closedir(d);
  }
  return names;
}

TEST_F(HeapSnapshotTest, FailedWriteLeavesTheExistingFileAlone) {
  base::ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  const base::FilePath dir = temp_dir.GetPath();
  const base::FilePath old_file = dir.Append("old.heapsnapshot");
  ASSERT_TRUE(base::WriteFile(old_file, std::string_view("earlier contents")));
  ASSERT_TRUE(base::CreateDirectory(dir.Append("subdir")));
  ASSERT_TRUE(base::CreateSymbolicLink(dir.Append("missing").Append("x"),
                                       dir.Append("dangling")));
  // Taken once the fixture is complete, so any later difference comes from the calls under test.
  const std::set<std::string> before = DirectoryEntries(dir);

  // The rows stop at different steps. The null isolate passes the path checks and fails after the
  // temporary file exists, so it exercises the deletion. The directory fails the regular-file
  // check, the trailing separator the very first check, and the dangling link its resolution. The
  // missing directory gets as far as creating the temporary file, which fails.
  struct Case {
    const char* name;
    bool with_isolate;
    base::FilePath path;
  } cases[] = {
      // No snapshot can be taken: the failure comes before any byte.
      {"existing file, no snapshot", false, old_file},
      {"a directory", true, dir.Append("subdir")},
      {"a trailing separator", true, base::FilePath(dir.value() + "/")},
      {"a link into a missing directory", true, dir.Append("dangling")},
      {"a missing directory", true, dir.Append("missing").Append("x")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(WriteHeapSnapshotToPath(c.with_isolate ? isolate() : nullptr,
                                         c.path))
        << c.name;
    std::string contents;
    EXPECT_TRUE(base::ReadFileToString(old_file, &contents)) << c.name;
    EXPECT_EQ(contents, "earlier contents") << c.name;
    // No temporary file is left behind.
    EXPECT_EQ(DirectoryEntries(dir), before) << c.name;
  }
}

TEST_F(HeapSnapshotTest, WriteReplacesThroughALinkAndKeepsThePermissions) {
  base::ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  const base::FilePath dir = temp_dir.GetPath();
  const base::FilePath target = dir.Append("target.heapsnapshot");
  const base::FilePath link = dir.Append("link.heapsnapshot");
  ASSERT_TRUE(base::WriteFile(target, std::string_view("earlier contents")));
  // Set explicitly so that the umask has no say. Temporary files are created as 0600, so finding
  // 0640 at the end shows that the mode was carried over.
  ASSERT_EQ(chmod(target.value().c_str(), 0640), 0);
  ASSERT_TRUE(base::CreateSymbolicLink(target, link));

  ASSERT_TRUE(WriteHeapSnapshotToPath(isolate(), link));
  // A rename over the link's own path would have left a regular file here.
  EXPECT_TRUE(base::IsLink(link));
  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(target, &contents));
  const nlohmann::json parsed =
      nlohmann::json::parse(contents, nullptr, /*allow_exceptions=*/false);
  ASSERT_FALSE(parsed.is_discarded());
  EXPECT_TRUE(parsed.contains("snapshot"));
  int mode = 0;
  ASSERT_TRUE(base::GetPosixFilePermissions(target, &mode));
  EXPECT_EQ(mode & 0777, 0640);
  // Exactly these two names means the temporary file was renamed, not copied and left behind.
  EXPECT_EQ(DirectoryEntries(dir),
            (std::set<std::string>{"link.heapsnapshot", "target.heapsnapshot"}));
}

}  // namespace
}  // namespace kestrune
