/*
 * Tests ReadKeyFile against real files in a temporary directory. The first test follows a key from
 * missing to created to reused. The second puts unsuitable files, a symbolic link and a directory
 * in the key's place and checks that they are refused and left alone; it asks for creation each
 * time, since that is when a replacement could happen.
 */
#include "components/os_crypt/sync/key_file_linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gtest/gtest.h"

namespace os_crypt {
namespace {

class KeyFileTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    // The "nested" directory does not exist yet, so creating the key has to make its parent as
    // well.
    path_ = dir_.GetPath().Append("nested").Append(kKeyFileName);
  }
  mode_t Mode() {
    struct stat info;
    EXPECT_EQ(0, stat(path_.value().c_str(), &info));
    // Drops the file type bits and leaves the permissions, so that 0600 can be compared directly.
    return info.st_mode & 07777;
  }

  base::ScopedTempDir dir_;
  base::FilePath path_;
};

TEST_F(KeyFileTest, IsCreatedPrivateOnceAndThenReused) {
  // Without create, a missing file means no key, and nothing may appear on disk.
  EXPECT_FALSE(ReadKeyFile(path_, /*create=*/false));
  EXPECT_FALSE(base::PathExists(path_));

  std::optional<std::string> key = ReadKeyFile(path_, /*create=*/true);
  ASSERT_TRUE(key);
  EXPECT_EQ(kKeyFileSize, key->size());
  EXPECT_EQ(0600u, Mode());
  EXPECT_EQ(key, ReadKeyFile(path_, /*create=*/false));
  EXPECT_EQ(key, ReadKeyFile(path_, /*create=*/true));
  // Nothing is left beside it.
  EXPECT_EQ(1, std::distance(
                   std::filesystem::directory_iterator(path_.DirName().value()),
                   std::filesystem::directory_iterator()));

  // Another directory gets another key: nothing is built in.
  const base::FilePath other = dir_.GetPath().Append(kKeyFileName);
  std::optional<std::string> other_key = ReadKeyFile(other, true);
  ASSERT_TRUE(other_key);
  // Both keys are 32 random bytes, so equal ones would in practice mean a fixed key.
  EXPECT_NE(*key, *other_key);
}

TEST_F(KeyFileTest, UnsafeOrForeignFilesAreNeitherUsedNorReplaced) {
  // Each row breaks one condition: 31 or 33 bytes with mode 0600, or 32 bytes with one permission
  // bit for the group or others.
  struct Case {
    const char* what;
    std::string contents;
    mode_t mode;
  } cases[] = {
      {"readable by the group", std::string(kKeyFileSize, 'k'), 0640},
      {"readable by others", std::string(kKeyFileSize, 'k'), 0604},
      {"writable by others", std::string(kKeyFileSize, 'k'), 0602},
      {"too short", std::string(kKeyFileSize - 1, 'k'), 0600},
      {"too long", std::string(kKeyFileSize + 1, 'k'), 0600},
  };
  ASSERT_TRUE(base::CreateDirectory(path_.DirName()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(base::WriteFile(path_, c.contents));
    // The file is rewritten in place and keeps the mode of the round before, so the mode is set
    // anew each time.
    ASSERT_EQ(0, chmod(path_.value().c_str(), c.mode));
    EXPECT_FALSE(ReadKeyFile(path_, /*create=*/true));
    std::string after;
    ASSERT_TRUE(base::ReadFileToString(path_, &after));
    EXPECT_EQ(c.contents, after);
    EXPECT_EQ(c.mode, Mode());
  }

  // A link is not followed, not even to a good key.
  const base::FilePath real = dir_.GetPath().Append("real");
  // The target would pass the checks by itself, so only the link can cause the refusal.
  ASSERT_TRUE(base::WriteFile(real, std::string(kKeyFileSize, 'k')));
  ASSERT_EQ(0, chmod(real.value().c_str(), 0600));
  ASSERT_TRUE(base::DeleteFile(path_));
  ASSERT_EQ(0, symlink(real.value().c_str(), path_.value().c_str()));
  EXPECT_FALSE(ReadKeyFile(path_, /*create=*/true));
  EXPECT_TRUE(base::IsLink(path_));

  // A directory in its place stays too.
  ASSERT_TRUE(base::DeleteFile(path_));
  ASSERT_TRUE(base::CreateDirectory(path_));
  EXPECT_FALSE(ReadKeyFile(path_, /*create=*/true));
  EXPECT_TRUE(base::DirectoryExists(path_));
}

}  // namespace
}  // namespace os_crypt
