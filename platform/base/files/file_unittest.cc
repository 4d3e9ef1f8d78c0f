/*
 * Exercises File against real files in a temporary directory that the fixture creates for each
 * test. The fixture also writes a ten-byte file whose digits equal their own offsets, which the
 * expected lengths and contents rely on. The tests then go through open flags and their error
 * codes, positional and sequential I/O, append mode, and the passing of descriptor ownership
 * between objects. Results are mostly confirmed by reading the file again by path, independently
 * of the File under test.
 */
#include "base/files/file.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gtest/gtest.h"

namespace base {
namespace {

class FileTest : public testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so the tests may take the directory and
  // the file for granted.
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    existing_ = temp_dir_.GetPath().Append("existing");
    ASSERT_TRUE(WriteFile(existing_, "0123456789"));
  }

  // Uses EXPECT because the ASSERT macros return without a value and so do not compile in a
  // function returning a string.
  std::string Read(const FilePath& path) {
    std::string contents;
    EXPECT_TRUE(ReadFileToString(path, &contents));
    return contents;
  }

  ScopedTempDir temp_dir_;
  FilePath existing_;
};

TEST_F(FileTest, OpenDispositions) {
  const FilePath missing = temp_dir_.GetPath().Append("missing");
  struct Case {
    const char* name;
    // Chooses between existing_ and a path that is absent when the row starts.
    bool use_existing;
    uint32_t flags;
    File::Error expected;
    const char* contents_after;  // Of the file named, null if absent.
  };
  // A valid set has exactly one disposition and some access flag, and truncating needs write
  // access. The refused rows also expect the old contents, which proves that the check comes
  // before the file is opened for truncation.
  const Case kCases[] = {
      {"open existing", true, File::FLAG_OPEN | File::FLAG_READ, File::FILE_OK,
       "0123456789"},
      {"open missing", false, File::FLAG_OPEN | File::FLAG_READ,
       File::FILE_ERROR_NOT_FOUND, nullptr},
      {"create existing", true, File::FLAG_CREATE | File::FLAG_WRITE,
       File::FILE_ERROR_EXISTS, "0123456789"},
      {"create missing", false, File::FLAG_CREATE | File::FLAG_WRITE,
       File::FILE_OK, ""},
      {"open always missing", false, File::FLAG_OPEN_ALWAYS | File::FLAG_WRITE,
       File::FILE_OK, ""},
      {"create always truncates", true,
       File::FLAG_CREATE_ALWAYS | File::FLAG_WRITE, File::FILE_OK, ""},
      {"open truncated", true, File::FLAG_OPEN_TRUNCATED | File::FLAG_WRITE,
       File::FILE_OK, ""},
      {"open truncated missing", false,
       File::FLAG_OPEN_TRUNCATED | File::FLAG_WRITE, File::FILE_ERROR_NOT_FOUND,
       nullptr},
      // Malformed flag sets are refused without touching the file.
      {"no disposition", true, File::FLAG_READ,
       File::FILE_ERROR_INVALID_OPERATION, "0123456789"},
      {"two dispositions", true,
       File::FLAG_OPEN | File::FLAG_CREATE_ALWAYS | File::FLAG_WRITE,
       File::FILE_ERROR_INVALID_OPERATION, "0123456789"},
      {"no access", true, File::FLAG_OPEN, File::FILE_ERROR_INVALID_OPERATION,
       "0123456789"},
      {"truncate read-only", true, File::FLAG_OPEN_TRUNCATED | File::FLAG_READ,
       File::FILE_ERROR_INVALID_OPERATION, "0123456789"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Rows change the disk: "create always truncates" empties existing_ and "create missing"
    // leaves a new file. Both paths are therefore reset each time. DeleteFile() reports success
    // for an absent file, so the first row passes as well.
    ASSERT_TRUE(WriteFile(existing_, "0123456789"));
    ASSERT_TRUE(DeleteFile(missing));
    const FilePath& path = c.use_existing ? existing_ : missing;
    File file(path, c.flags);
    EXPECT_EQ(c.expected, file.error_details());
    EXPECT_EQ(c.expected == File::FILE_OK, file.IsValid());
    file.Close();
    // Null means that the file must not exist, "" that it exists and is empty.
    if (c.contents_after)
      EXPECT_EQ(c.contents_after, Read(path));
    else
      EXPECT_FALSE(PathExists(path));
  }

  // There is no directory "x", so the system itself would report "not found". ACCESS_DENIED shows
  // that the ".." is refused before the path gets that far.
  File dir_traversal(temp_dir_.GetPath().Append("x/../existing"),
                     File::FLAG_OPEN | File::FLAG_READ);
  EXPECT_FALSE(dir_traversal.IsValid());
  EXPECT_EQ(File::FILE_ERROR_ACCESS_DENIED, dir_traversal.error_details());

  // The last table row deleted `missing` and worked on existing_, so FLAG_CREATE finds the name
  // free.
  File created(missing, File::FLAG_CREATE | File::FLAG_WRITE);
  ASSERT_TRUE(created.IsValid());
  int mode = 0;
  ASSERT_TRUE(GetPosixFilePermissions(missing, &mode));
  // New files are readable and writable by their owner only.
  EXPECT_EQ(0600, mode);
  // The descriptor must not leak into programs started with exec.
  EXPECT_TRUE(fcntl(created.GetPlatformFile(), F_GETFD) & FD_CLOEXEC);
}

TEST_F(FileTest, ReadWriteAndLength) {
  File file(existing_, File::FLAG_OPEN | File::FLAG_READ | File::FLAG_WRITE);
  ASSERT_TRUE(file.IsValid());
  EXPECT_EQ(10, file.GetLength());

  char buffer[16] = {};
  // The offset comes first and the count last: four bytes from offset 3 are "3456".
  EXPECT_EQ(4, file.Read(3, buffer, 4));
  EXPECT_EQ("3456", std::string(buffer, 4));
  // Short at the end of the file, zero past it.
  EXPECT_EQ(2, file.Read(8, buffer, 4));
  // 0 means end of file, while -1 is kept for errors such as the negative offset and the negative
  // size below.
  EXPECT_EQ(0, file.Read(50, buffer, 4));
  EXPECT_EQ(-1, file.Read(-1, buffer, 4));
  EXPECT_EQ(-1, file.Read(0, buffer, -4));

  // Turns the file into "0ab3456789" without moving the position, which is still 0. The sequential
  // read then returns "0ab" and leaves the position at 3, so "XY" replaces "34" and the position
  // ends at 5.
  EXPECT_EQ(2, file.Write(1, "ab", 2));
  EXPECT_EQ(3, file.ReadAtCurrentPos(buffer, 3));  // Position unaffected.
  EXPECT_EQ("0ab", std::string(buffer, 3));
  EXPECT_EQ(2, file.WriteAtCurrentPos("XY", 2));
  EXPECT_EQ(5, file.Seek(File::FROM_CURRENT, 0));
  EXPECT_EQ("0abXY56789", Read(existing_));

  ASSERT_TRUE(file.SetLength(4));
  EXPECT_EQ(4, file.GetLength());
  EXPECT_FALSE(file.SetLength(-1));
  EXPECT_TRUE(file.Flush());
  File::Info info;
  ASSERT_TRUE(file.GetInfo(&info));
  EXPECT_EQ(4, info.size);
  EXPECT_FALSE(info.is_directory);
  EXPECT_FALSE(info.last_modified.is_null());

  // Closed files refuse everything.
  file.Close();
  EXPECT_FALSE(file.IsValid());
  EXPECT_EQ(-1, file.Read(0, buffer, 1));
  EXPECT_EQ(-1, file.Write(0, "x", 1));
  EXPECT_EQ(-1, file.GetLength());
  EXPECT_FALSE(file.GetInfo(&info));
}

// With FLAG_APPEND the offset 0 is ignored and "abc" lands after the ten existing bytes. The flag
// also grants write access, as FLAG_WRITE is not given.
TEST_F(FileTest, AppendIgnoresOffset) {
  File file(existing_, File::FLAG_OPEN | File::FLAG_APPEND);
  ASSERT_TRUE(file.IsValid());
  EXPECT_EQ(3, file.Write(0, "abc", 3));
  EXPECT_EQ("0123456789abc", Read(existing_));
}

TEST_F(FileTest, OwnershipMoves) {
  File file(existing_, File::FLAG_OPEN | File::FLAG_READ);
  ASSERT_TRUE(file.IsValid());
  // Remembered so that the move can be shown to hand over this very descriptor rather than a
  // duplicate.
  const int fd = file.GetPlatformFile();
  File moved(std::move(file));
  // The source must give up the descriptor, or both objects would close it.
  EXPECT_FALSE(file.IsValid());
  EXPECT_EQ(fd, moved.GetPlatformFile());

  ScopedFD taken(moved.TakePlatformFile());
  EXPECT_FALSE(moved.IsValid());
  // F_GETFD succeeds only on an open descriptor, so this proves that taking it did not close it.
  EXPECT_NE(-1, fcntl(taken.get(), F_GETFD));
  // A File built from a descriptor has no open call behind it and must still report FILE_OK.
  File adopted(std::move(taken));
  EXPECT_TRUE(adopted.IsValid());
  EXPECT_EQ(File::FILE_OK, adopted.error_details());
  EXPECT_EQ(10, adopted.GetLength());

  EXPECT_EQ(File::FILE_ERROR_NOT_FOUND, File::OSErrorToFileError(ENOENT));
  EXPECT_EQ("FILE_ERROR_NOT_FOUND",
            File::ErrorToString(File::FILE_ERROR_NOT_FOUND));
}

}  // namespace
}  // namespace base
