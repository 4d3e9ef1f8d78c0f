/*
 * Checks that a packed archive gives back the tree it was made from. The test opens the archive
 * named by the environment and has TreeComparer walk it from the root: CompareDirectory matches
 * the names of one directory and passes each to CompareEntry, which checks it by its type on disk
 * and calls back for subdirectories. The walk also collects the files found unpacked, so the
 * comparison with the expected set has to come after it.
 */
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/strings/string_split.h"
#include "gtest/gtest.h"
#include "shell/common/vyrk/archive.h"
#include "shell/common/vyrk/vyrk_util.h"

namespace kestrune::vyrk {
namespace {

std::vector<std::string> ListDirectory(const base::FilePath& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.value().c_str());
  if (!d)
    return names;
  while (dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  closedir(d);
  // readdir() promises no order, and the caller compares the lists element by element.
  std::sort(names.begin(), names.end());
  return names;
}

// A relative `path` with "." and ".." components taken away as text.
std::string Lexical(const std::string& path) {
  std::vector<std::string> kept;
  for (const std::string& component : base::SplitString(
           path, "/", base::KEEP_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    if (component == "..") {
      // A ".." with nothing left to remove is dropped: "sub/../../x" becomes "x".
      if (!kept.empty())
        kept.pop_back();
    } else if (component != ".") {
      kept.push_back(component);
    }
  }
  std::string result;
  for (const std::string& component : kept)
    result += (result.empty() ? "" : "/") + component;
  return result;
}

class TreeComparer {
 public:
  // The source is resolved on disk because link targets are too; with a symlink in its own path it
  // would not be a prefix of them.
  TreeComparer(std::shared_ptr<Archive> archive, const base::FilePath& source)
      : archive_(std::move(archive)),
        source_(base::MakeAbsoluteFilePath(source)) {}

  void CompareDirectory(const std::string& inner) {
    SCOPED_TRACE("directory \"" + inner + "\"");
    std::vector<base::FilePath> listed;
    ASSERT_TRUE(archive_->Readdir(base::FilePath(inner), &listed));
    std::vector<std::string> names;
    for (const base::FilePath& name : listed)
      names.push_back(name.value());
    const base::FilePath dir = inner.empty() ? source_ : source_.Append(inner);
    // The archive must list its names in byte order as well. On a mismatch the entries are not
    // compared, as ASSERT returns from this method.
    ASSERT_EQ(names, ListDirectory(dir));
    for (const std::string& name : names)
      CompareEntry(inner.empty() ? name : inner + "/" + name);
  }

  const std::set<std::string>& unpacked() const { return unpacked_; }

 private:
  // A failed ASSERT leaves only this call, so the remaining entries of the directory are still
  // compared.
  void CompareEntry(const std::string& inner) {
    SCOPED_TRACE(inner);
    const base::FilePath disk = source_.Append(inner);
    struct stat st;
    // lstat() describes a link itself, where stat() would describe its target.
    ASSERT_EQ(lstat(disk.value().c_str(), &st), 0);
    Archive::Stats stats;
    ASSERT_TRUE(archive_->Stat(base::FilePath(inner), &stats));

    if (S_ISLNK(st.st_mode)) {
      EXPECT_EQ(stats.type, Archive::FileType::kLink);
      base::FilePath target;
      ASSERT_TRUE(archive_->Realpath(base::FilePath(inner), &target));
      base::FilePath expected;
      // Fails for a target that is not below the source root, so a link out of the tree fails the
      // test.
      ASSERT_TRUE(source_.AppendRelativePath(base::MakeAbsoluteFilePath(disk),
                                             &expected));
      EXPECT_EQ(target, expected);
      // The link as written: every link of the fixture names its target
      // from its own directory without climbing through other links.
      base::FilePath written;
      ASSERT_TRUE(base::ReadSymbolicLink(disk, &written));
      base::FilePath stored;
      ASSERT_TRUE(archive_->Readlink(base::FilePath(inner), &stored));
      const size_t slash = inner.rfind('/');
      const std::string dir =
          slash == std::string::npos ? "" : inner.substr(0, slash);
      // The stored link is relative to the archive's root: "bin/run" pointing to "../lib/x" is
      // joined to "bin/../lib/x" and must be stored as "lib/x". For a link at the top `dir` is
      // empty, and Lexical drops the leading slash.
      EXPECT_EQ(stored.value(), Lexical(dir + "/" + written.value()));
      // What the link leads to is what stat follows it to.
      struct stat target_st;
      ASSERT_EQ(::stat(disk.value().c_str(), &target_st), 0);
      Archive::Stats followed;
      ASSERT_TRUE(archive_->Stat(base::FilePath(inner), &followed,
                                 /*follow_links=*/true));
      EXPECT_EQ(followed.type, S_ISDIR(target_st.st_mode)
                                   ? Archive::FileType::kDirectory
                                   : Archive::FileType::kFile);
      // Links are not descended into, so one that leads to a directory above it cannot make the
      // walk endless.
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      EXPECT_EQ(stats.type, Archive::FileType::kDirectory);
      CompareDirectory(inner);
      return;
    }

    ASSERT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(stats.type, Archive::FileType::kFile);
    Archive::FileInfo info;
    ASSERT_TRUE(archive_->GetFileInfo(base::FilePath(inner), &info));
    EXPECT_EQ(info.size, static_cast<uint64_t>(st.st_size));

    std::string expected;
    ASSERT_TRUE(base::ReadFileToString(disk, &expected));
    std::string actual;
    // Goes through the path lookup that callers use, not just archive_. The qualifier is needed:
    // the base::FilePath argument would also bring in base::ReadFileToString and make the call
    // ambiguous.
    ASSERT_TRUE(
        vyrk::ReadFileToString(archive_->path().Append(inner), &actual));
    EXPECT_EQ(actual, expected);

    if (info.unpacked) {
      unpacked_.insert(inner);
      // For "app.vyrk" and "bin/tool" this is "app.vyrk.unpacked/bin/tool". The owner's execute
      // bit is compared on that file, for packed files on the header's flag.
      const base::FilePath side =
          archive_->path().AddExtension("unpacked").Append(inner);
      struct stat side_st;
      ASSERT_EQ(stat(side.value().c_str(), &side_st), 0);
      EXPECT_EQ(side_st.st_mode & S_IXUSR, st.st_mode & S_IXUSR);
    } else {
      EXPECT_EQ(info.executable, (st.st_mode & S_IXUSR) != 0);
    }
  }

  const std::shared_ptr<Archive> archive_;
  const base::FilePath source_;
  std::set<std::string> unpacked_;
};

// Run by tests/shell/vyrk_pack.sh on an archive that tools/vyrk-pack made
// from KESTRUNE_VYRK_FIXTURE_SOURCE; KESTRUNE_VYRK_EXPECT_UNPACKED lists, with
// ":" between them, the inner paths that must have been left unpacked.
TEST(VyrkPackToolTest, ArchiveMatchesTheSourceTree) {
  const char* archive_path = getenv("KESTRUNE_VYRK_FIXTURE");
  if (!archive_path)
    GTEST_SKIP() << "only meaningful on an archive made by tools/vyrk-pack";
  const char* source = getenv("KESTRUNE_VYRK_FIXTURE_SOURCE");
  // Once an archive is given, a missing source is a failure and no longer a reason to skip.
  ASSERT_TRUE(source);
  const char* expect_unpacked = getenv("KESTRUNE_VYRK_EXPECT_UNPACKED");

  std::shared_ptr<Archive> archive =
      GetOrCreateVyrkArchive(base::FilePath(archive_path));
  ASSERT_TRUE(archive);
  TreeComparer comparer(archive, base::FilePath(source));
  // Failed assertions inside the walk do not end this test, so the unpacked set is still compared
  // below.
  comparer.CompareDirectory("");

  std::set<std::string> expected;
  if (expect_unpacked) {
    for (const std::string& path :
         base::SplitString(expect_unpacked, ":", base::TRIM_WHITESPACE,
                           base::SPLIT_WANT_NONEMPTY)) {
      expected.insert(path);
    }
  }
  // Equality works both ways: a file unpacked without being listed fails just as a listed one that
  // was packed. With the variable unset, nothing may be unpacked.
  EXPECT_EQ(comparer.unpacked(), expected);
}

}  // namespace
}  // namespace kestrune::vyrk
