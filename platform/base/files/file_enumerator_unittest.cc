/*
 * Tests FileEnumerator against a small real tree built anew for each test in a temporary
 * directory. The tree holds nested directories, a directory whose name looks like a file's, and a
 * symlink cycle. A table covers combinations of types, recursion, pattern and folder policy by
 * comparing complete ordered path lists; separate tests cover entry details and roots that cannot
 * be listed.
 */
#include "base/files/file_enumerator.h"

#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gtest/gtest.h"

namespace base {
namespace {

class FileEnumeratorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    // root/
    //   a.txt  b.json
    //   sub/  c.txt  deep/ d.json
    //   sub.txt/ e.json      (a directory whose name matches "*.txt")
    //   loop -> .            (symlink cycle)
    for (const char* file : {"a.txt", "b.json", "sub/c.txt", "sub/deep/d.json",
                             "sub.txt/e.json"}) {
      // The list order matters little, but "sub/c.txt" comes first, so "sub" exists by the time
      // "sub/deep" is made.
      const FilePath path = root().Append(file);
      ASSERT_TRUE(CreateDirectory(path.DirName()));
      // Each file contains its own relative path, which is where the size of 5 expected for
      // "a.txt" in the FileInfo test comes from.
      ASSERT_TRUE(WriteFile(path, file));
    }
    // The relative target "." resolves against the link's own directory, so "loop" leads back to
    // the root.
    ASSERT_TRUE(CreateSymbolicLink(FilePath("."), root().Append("loop")));
  }

  const FilePath& root() const { return temp_dir_.GetPath(); }

  // Relative paths of everything the enumerator returns, in order.
  std::vector<std::string> Enumerate(FileEnumerator& e) {
    std::vector<std::string> out;
    for (FilePath p = e.Next(); !p.empty(); p = e.Next()) {
      // Must be a fresh path each time, because AppendRelativePath() adds to what is already
      // there.
      FilePath relative;
      EXPECT_TRUE(root().AppendRelativePath(p, &relative)) << p;
      out.push_back(relative.value());
    }
    return out;
  }

  ScopedTempDir temp_dir_;
};

TEST_F(FileEnumeratorTest, TypesRecursionAndPatterns) {
  using Policy = FileEnumerator::FolderSearchPolicy;
  constexpr int kFiles = FileEnumerator::FILES;
  constexpr int kDirs = FileEnumerator::DIRECTORIES;
  constexpr int kLinks = FileEnumerator::SHOW_SYM_LINKS;
  struct Case {
    const char* name;
    bool recursive;
    int types;
    const char* pattern;
    Policy policy;
    std::vector<std::string> expected;
  };
  // In the "*.txt" MATCH_ONLY case "sub" fails the pattern and is not entered, which hides
  // "sub/c.txt"; "sub.txt" is entered, but "e.json" does not match. In recursive cases without
  // kLinks, "loop" looks like a directory with the root's inode, so it is not followed. "sub.txt"
  // precedes "sub/c.txt" because a whole listing is returned before its subdirectories.
  const Case kCases[] = {
      {"top-level files",
       false,
       kFiles | kLinks,
       "",
       Policy::MATCH_ONLY,
       {"a.txt", "b.json", "loop"}},
      {"top-level directories (links followed)",
       false,
       kDirs,
       "",
       Policy::MATCH_ONLY,
       {"loop", "sub", "sub.txt"}},
      {"recursive files, depth first in name order",
       true,
       kFiles,
       "",
       Policy::ALL,
       {"a.txt", "b.json", "sub/c.txt", "sub/deep/d.json", "sub.txt/e.json"}},
      {"recursive, links shown as links",
       true,
       kFiles | kDirs | kLinks,
       "",
       Policy::ALL,
       {"a.txt", "b.json", "loop", "sub", "sub.txt", "sub/c.txt", "sub/deep",
        "sub/deep/d.json", "sub.txt/e.json"}},
      {"pattern filters names; ALL descends everywhere",
       true,
       kFiles,
       "*.json",
       Policy::ALL,
       {"b.json", "sub/deep/d.json", "sub.txt/e.json"}},
      {"MATCH_ONLY descends only into matching directories",
       true,
       kFiles | kDirs,
       "*.txt",
       Policy::MATCH_ONLY,
       {"a.txt", "sub.txt"}},
      {"pattern with ?",
       true,
       kFiles,
       "?.txt",
       Policy::ALL,
       {"a.txt", "sub/c.txt"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FileEnumerator e(root(), c.recursive, c.types, c.pattern, c.policy);
    // Vector equality checks order as well as content, so a change in sorting or traversal fails
    // here.
    EXPECT_EQ(c.expected, Enumerate(e));
    EXPECT_EQ(File::FILE_OK, e.GetError());
  }
}

TEST_F(FileEnumeratorTest, FileInfo) {
  FileEnumerator e(root(), false, FileEnumerator::FILES, "a.txt");
  const FilePath path = e.Next();
  ASSERT_EQ(root().Append("a.txt"), path);
  const FileEnumerator::FileInfo info = e.GetInfo();
  EXPECT_EQ(FilePath("a.txt"), info.GetName());
  EXPECT_EQ(5, info.GetSize());
  EXPECT_FALSE(info.IsDirectory());
  File::Info file_info;
  ASSERT_TRUE(GetFileInfo(path, &file_info));
  EXPECT_EQ(file_info.last_modified, info.GetLastModifiedTime());
  // "a.txt" is the only match, so the second call already reports the end.
  EXPECT_TRUE(e.Next().empty());
  EXPECT_TRUE(e.Next().empty());  // Stays finished.
}

TEST_F(FileEnumeratorTest, UnreadableRoot) {
  FileEnumerator missing(root().Append("missing"), true, FileEnumerator::FILES);
  EXPECT_TRUE(missing.Next().empty());
  EXPECT_EQ(File::FILE_ERROR_NOT_FOUND, missing.GetError());

  // opendir() on a regular file fails with ENOTDIR, which keeps this case distinct from the
  // missing root above.
  FileEnumerator not_a_dir(root().Append("a.txt"), true, FileEnumerator::FILES);
  EXPECT_TRUE(not_a_dir.Next().empty());
  EXPECT_EQ(File::FILE_ERROR_NOT_A_DIRECTORY, not_a_dir.GetError());

  // Nothing is queued for an empty root, so no directory is opened.
  FileEnumerator empty(FilePath(), true, FileEnumerator::FILES);
  EXPECT_TRUE(empty.Next().empty());
}

}  // namespace
}  // namespace base
