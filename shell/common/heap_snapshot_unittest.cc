#include "shell/common/heap_snapshot.h"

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
  const nlohmann::json parsed =
      nlohmann::json::parse(contents, nullptr, /*allow_exceptions=*/false);
  ASSERT_FALSE(parsed.is_discarded());
  ASSERT_TRUE(parsed.is_array());
  ASSERT_EQ(parsed.size(), 1u);
  EXPECT_TRUE(parsed[0].contains("snapshot"));
  EXPECT_TRUE(parsed[0]["nodes"].is_array());
}

TEST_F(HeapSnapshotTest, FailsForUnusableFiles) {
  base::File invalid;
  EXPECT_FALSE(TakeHeapSnapshot(isolate(), &invalid));
  EXPECT_FALSE(TakeHeapSnapshot(isolate(), nullptr));

  // Every write to this device fails as on a full disk.
  base::File full(base::FilePath("/dev/full"),
                  base::File::FLAG_OPEN | base::File::FLAG_WRITE);
  if (!full.IsValid())
    GTEST_SKIP() << "no /dev/full";
  EXPECT_FALSE(TakeHeapSnapshot(isolate(), &full));
  EXPECT_TRUE(full.IsValid());
}

}  // namespace
}  // namespace kestrune
