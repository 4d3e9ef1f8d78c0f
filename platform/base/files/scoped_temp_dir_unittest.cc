/*
 * Checks ScopedTempDir against the real file system: deletion at scope end, transfer of ownership,
 * and creation below a given base. Paths are copied out of the inner blocks so that the disk can
 * be examined after the owner is gone.
 */
#include "base/files/scoped_temp_dir.h"

#include <utility>

#include "base/files/file_util.h"
#include "gtest/gtest.h"

namespace base {
namespace {

TEST(ScopedTempDirTest, DeletesRecursivelyOnDestruction) {
  FilePath path;
  {
    ScopedTempDir dir;
    EXPECT_FALSE(dir.IsValid());
    ASSERT_TRUE(dir.CreateUniqueTempDir());
    path = dir.GetPath();
    EXPECT_TRUE(DirectoryExists(path));
    ASSERT_TRUE(CreateDirectory(path.Append("a/b")));
    ASSERT_TRUE(WriteFile(path.Append("a/b/f"), "x"));
    // Only one directory per object.
    EXPECT_FALSE(dir.CreateUniqueTempDir());
    EXPECT_EQ(path, dir.GetPath());
  }
  EXPECT_FALSE(PathExists(path));
}

TEST(ScopedTempDirTest, TakeDeleteAndMove) {
  ScopedTempDir dir;
  ASSERT_TRUE(dir.CreateUniqueTempDir());
  const FilePath taken = dir.Take();
  EXPECT_FALSE(dir.IsValid());
  EXPECT_TRUE(DirectoryExists(taken));

  {
    ScopedTempDir owner;
    // Takes back the directory released by Take() above, so it is cleaned up after all.
    ASSERT_TRUE(owner.Set(taken));
    ScopedTempDir moved(std::move(owner));
    // Reading the moved-from object is well defined here, since moving empties its path through
    // Take().
    EXPECT_FALSE(owner.IsValid());
    EXPECT_EQ(taken, moved.GetPath());
    ASSERT_TRUE(moved.Delete());
    EXPECT_FALSE(moved.IsValid());
    EXPECT_FALSE(PathExists(taken));
    EXPECT_FALSE(moved.Delete());  // Nothing left to delete.
  }
}

TEST(ScopedTempDirTest, UnderPath) {
  ScopedTempDir parent;
  ASSERT_TRUE(parent.CreateUniqueTempDir());
  // Neither "not" nor "not/yet" exists, so both levels have to be created.
  const FilePath base = parent.GetPath().Append("not/yet");
  FilePath path;
  {
    ScopedTempDir dir;
    ASSERT_TRUE(dir.CreateUniqueTempDirUnderPath(base));
    path = dir.GetPath();
    EXPECT_EQ(base, path.DirName());
    ScopedTempDir second;
    ASSERT_TRUE(second.CreateUniqueTempDirUnderPath(base));
    EXPECT_NE(path, second.GetPath());
  }
  EXPECT_FALSE(PathExists(path));
  // The base outlives both objects, as each owns only its own subdirectory.
  EXPECT_TRUE(IsDirectoryEmpty(base));

  // A file where the base should be is an error.
  ASSERT_TRUE(WriteFile(parent.GetPath().Append("file"), "x"));
  ScopedTempDir dir;
  EXPECT_FALSE(
      dir.CreateUniqueTempDirUnderPath(parent.GetPath().Append("file")));
  EXPECT_FALSE(dir.IsValid());
}

}  // namespace
}  // namespace base
