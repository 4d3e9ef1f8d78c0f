/*
 * Checks how archive paths are split, shared, read and verified, using real files in a temporary
 * directory. The first fixture gives each test its own resolved root, builds archives there and
 * asks the path, cache and read functions about them. Those functions keep state for the whole
 * process, so tests must not reuse each other's paths. The integrity tests run their fatal cases
 * in child processes, and also check the copy made by ScopedTemporaryFile. The last fixture points
 * TMPDIR at its own directory, so that the read log's location, format, permissions and refusals
 * can be tested there.
 */
#include "shell/common/vyrk/vyrk_util.h"

#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/check.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/string_util.h"
#include "gtest/gtest.h"
#include "shell/common/vyrk/read_log.h"
#include "shell/common/vyrk/scoped_temporary_file.h"
#include "shell/common/vyrk/test_support/archive_builder.h"
#include "shell/common/vyrk/test_support/scoped_log_capture.h"

namespace kestrune::vyrk {
namespace {

using test::ArchiveBuilder;
using test::ScopedLogCapture;

// SHA-256 of "hello".
constexpr char kHelloHash[] =
    "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

// Restores the current directory that a test changes.
class ScopedCurrentDirectory {
 public:
  // A failure here is only recorded, since a constructor cannot use the ASSERT macros; saved_
  // would then be empty and the destructor would record a second failure.
  ScopedCurrentDirectory() { EXPECT_TRUE(base::GetCurrentDirectory(&saved_)); }
  ~ScopedCurrentDirectory() { EXPECT_TRUE(base::SetCurrentDirectory(saved_)); }

 private:
  base::FilePath saved_;
};

// Shared by the path, cache and read tests. Paths are built from root_, never from temp_dir_
// directly, because only root_ has been made absolute and resolved.
class VyrkUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    // The caches live for the process; a directory per test keeps the
    // tests from seeing each other's entries.
    root_ = base::MakeAbsoluteFilePath(temp_dir_.GetPath());
    // MakeAbsoluteFilePath resolves symlinks and returns an empty path on failure. Without the
    // resolving, a temporary directory reached through a link could make a path built here differ
    // from the one an archive reports.
    ASSERT_FALSE(root_.empty());
  }

  // Creates the parent directories too, so "one/app.vyrk" works in an empty root. It uses EXPECT
  // because ASSERT needs a function that returns void; a failed write therefore still returns the
  // path.
  base::FilePath WriteArchive(const std::string& relative,
                              const ArchiveBuilder& builder) {
    const base::FilePath path = root_.Append(relative);
    EXPECT_TRUE(base::CreateDirectory(path.DirName()));
    EXPECT_TRUE(builder.WriteTo(path));
    return path;
  }

  // Owns the directory and removes the tree when the fixture is destroyed, which is after the test
  // body and its local variables have ended.
  base::ScopedTempDir temp_dir_;
  base::FilePath root_;
};

// Table test of the split alone. The file's content is not a valid archive, which shows that
// splitting looks at names and directories and does not parse a header.
TEST_F(VyrkUtilTest, GetVyrkArchivePath) {
  ASSERT_TRUE(base::CreateDirectory(root_.Append("r/dir.vyrk")));
  ASSERT_TRUE(base::WriteFile(root_.Append("r/app.vyrk"), "not parsed"));
  const std::string r = root_.Append("r").value();

  // `archive` and `inner` are compared only when `found` is true, so rows that expect false leave
  // them out.
  struct Case {
    std::string full;
    bool allow_root;
    bool found;
    std::string archive = "";
    std::string inner = "";
  };
  // The part before the archive keeps its spelling while the inner path is rebuilt from
  // components. In "//app.vyrk/a/" the double slash stays in the archive path, but the trailing
  // slash is gone from "a". In "/app.vyrk/./a/./b" only the dot directly after the archive
  // disappears, giving "a/./b".
  const Case cases[] = {
      {r + "/app.vyrk", true, true, r + "/app.vyrk", ""},
      {r + "/app.vyrk/", true, true, r + "/app.vyrk", ""},
      {r + "/app.vyrk", false, false},
      {r + "/app.vyrk/x.js", false, true, r + "/app.vyrk", "x.js"},
      {r + "/app.vyrk/a/b/c.js", true, true, r + "/app.vyrk", "a/b/c.js"},
      {r + "/app.vyrk//a//b", false, true, r + "/app.vyrk", "a/b"},
      {r + "/app.vyrk//", true, true, r + "/app.vyrk", ""},
      {r + "/app.vyrk//", false, false},
      {r + "/app.vyrk/./a/./b", false, true, r + "/app.vyrk", "a/./b"},
      {r + "//app.vyrk/a/", false, true, r + "//app.vyrk", "a"},
      {r + "/.vyrk/a", false, true, r + "/.vyrk", "a"},
      // The extension is compared without regard to case, and need not
      // exist on disk: the walk is lexical apart from the directory test.
      {r + "/app.VYRK/x.js", false, true, r + "/app.VYRK", "x.js"},
      {r + "/other.Vyrk/x", false, true, r + "/other.Vyrk", "x"},
      // A real directory with the extension is passed over.
      {r + "/dir.vyrk/x", false, false},
      {r + "/dir.vyrk", true, false},
      {r + "/dir.vyrk/in.vyrk/y", false, true, r + "/dir.vyrk/in.vyrk", "y"},
      // The deepest archive wins.
      {r + "/x.vyrk/b.vyrk/c", false, true, r + "/x.vyrk/b.vyrk", "c"},
      {r + "/app.vyrkx/a", false, false},
      {r + "/app.vyrk.bak/a", false, false},
      {r + "/plain/file.js", false, false},
      {"", true, false},
      {"/", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.full + (c.allow_root ? " (allow root)" : ""));
    // A marker no row expects, so a write to either output on a false result shows up below.
    base::FilePath archive("untouched");
    base::FilePath inner("untouched");
    // The first wrong result ends the test, because the checks below depend on it; the trace above
    // names the row.
    ASSERT_EQ(GetVyrkArchivePath(base::FilePath(c.full), &archive, &inner,
                                 c.allow_root),
              c.found);
    if (c.found) {
      EXPECT_EQ(archive.value(), c.archive);
      EXPECT_EQ(inner.value(), c.inner);
    } else {
      EXPECT_EQ(archive.value(), "untouched");
      EXPECT_EQ(inner.value(), "untouched");
    }
  }
}

// The is-directory answers are remembered per absolute path: the same
// relative name in another directory gets its own answer.
TEST_F(VyrkUtilTest, RelativePathsAreSplitAgainstTheCurrentDirectory) {
  ASSERT_TRUE(base::CreateDirectory(root_.Append("one")));
  ASSERT_TRUE(base::WriteFile(root_.Append("one/app.vyrk"), "x"));
  ASSERT_TRUE(base::CreateDirectory(root_.Append("two/app.vyrk")));
  // Declared in the test body, so it is destroyed before the fixture removes the temporary tree
  // and the process is not left in a deleted directory.
  ScopedCurrentDirectory restore;

  base::FilePath archive;
  base::FilePath inner;
  ASSERT_TRUE(base::SetCurrentDirectory(root_.Append("one")));
  ASSERT_TRUE(
      GetVyrkArchivePath(base::FilePath("app.vyrk/a"), &archive, &inner));
  // The output keeps the relative form it was given, although the directory test is made against
  // an absolute path.
  EXPECT_EQ(archive.value(), "app.vyrk");
  EXPECT_EQ(inner.value(), "a");

  ASSERT_TRUE(base::SetCurrentDirectory(root_.Append("two")));
  // In "two" the name app.vyrk is a real directory, so the split finds no archive. An answer
  // remembered under the bare relative name would wrongly carry over from "one".
  EXPECT_FALSE(
      GetVyrkArchivePath(base::FilePath("app.vyrk/a"), &archive, &inner));

  // Going back must give the first answer again, not the one from "two".
  ASSERT_TRUE(base::SetCurrentDirectory(root_.Append("one")));
  EXPECT_TRUE(
      GetVyrkArchivePath(base::FilePath("app.vyrk/a"), &archive, &inner));
}

// Equal shared pointers mean the very same Archive object, so each EXPECT_EQ below shows that
// another spelling of the path reached the existing entry.
TEST_F(VyrkUtilTest, CacheSharesOneArchivePerFile) {
  const base::FilePath one =
      WriteArchive("one/app.vyrk", ArchiveBuilder().AddFile("f", "one"));
  WriteArchive("two/app.vyrk", ArchiveBuilder().AddFile("f", "two"));
  ASSERT_TRUE(
      base::CreateSymbolicLink(root_.Append("one"), root_.Append("alias")));

  std::shared_ptr<Archive> archive = GetOrCreateVyrkArchive(one);
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->path(), one);
  EXPECT_EQ(GetOrCreateVyrkArchive(one), archive);
  // Here a directory symlink leads to the file, and in the next check a ".." does; both must
  // resolve to the path that was opened first.
  EXPECT_EQ(GetOrCreateVyrkArchive(root_.Append("alias/app.vyrk")), archive);
  EXPECT_EQ(GetOrCreateVyrkArchive(root_.Append("two/../one/app.vyrk")),
            archive);

  ScopedCurrentDirectory restore;
  ASSERT_TRUE(base::SetCurrentDirectory(root_.Append("one")));
  EXPECT_EQ(GetOrCreateVyrkArchive(base::FilePath("app.vyrk")), archive);

  // The same relative name after a chdir() is another archive, and the one
  // opened first keeps answering with its own file.
  ASSERT_TRUE(base::SetCurrentDirectory(root_.Append("two")));
  std::shared_ptr<Archive> other =
      GetOrCreateVyrkArchive(base::FilePath("app.vyrk"));
  ASSERT_TRUE(other);
  EXPECT_NE(other, archive);
  // The path was given as relative, so the archive must have stored an absolute one to survive a
  // later change of directory.
  EXPECT_TRUE(other->path().IsAbsolute());
  std::string contents;
  // The current directory is still "two", so the relative path reads the second archive while the
  // absolute path below reads the first.
  ASSERT_TRUE(vyrk::ReadFileToString(base::FilePath("app.vyrk/f"), &contents));
  EXPECT_EQ(contents, "two");
  ASSERT_TRUE(vyrk::ReadFileToString(one.Append("f"), &contents));
  EXPECT_EQ(contents, "one");

  // Two of these name nothing on disk; "one/.." names an existing directory, the root itself,
  // which is no archive either.
  EXPECT_FALSE(GetOrCreateVyrkArchive(root_.Append("missing.vyrk")));
  EXPECT_FALSE(GetOrCreateVyrkArchive(root_.Append("nodir/app.vyrk")));
  EXPECT_FALSE(GetOrCreateVyrkArchive(root_.Append("one/..")));
}

TEST_F(VyrkUtilTest, CacheOpensAnArchiveOnceAcrossThreads) {
  const base::FilePath path =
      WriteArchive("app.vyrk", ArchiveBuilder().AddFile("f", "x"));
  // Sized before the threads start and not resized afterwards, so the references they capture stay
  // valid. Each thread writes only its own slot, which needs no lock, and the results are read
  // after every join.
  std::vector<std::shared_ptr<Archive>> results(8);
  std::vector<std::thread> threads;
  for (auto& result : results)
    threads.emplace_back(
        [&result, &path] { result = GetOrCreateVyrkArchive(path); });
  for (std::thread& thread : threads)
    thread.join();
  // Without this check eight empty pointers would compare equal and the loop would pass.
  ASSERT_TRUE(results[0]);
  for (const auto& result : results)
    EXPECT_EQ(result, results[0]);
}

TEST_F(VyrkUtilTest, DamagedArchiveIsNotCachedAndIsTriedAgain) {
  const base::FilePath path = root_.Append("damaged.vyrk");
  // Eight bytes that can be opened and read but do not form a valid header.
  ASSERT_TRUE(base::WriteFile(path, std::string(8, '\0')));
  {
    ScopedLogCapture capture;
    EXPECT_FALSE(GetOrCreateVyrkArchive(path));
    EXPECT_FALSE(GetOrCreateVyrkArchive(path));
    // Each call opened and parsed the file again.
    EXPECT_EQ(capture.Take().size(), 2u);
  }
  // Once repaired it opens.
  ASSERT_TRUE(ArchiveBuilder().AddFile("f", "fixed").WriteTo(path));
  std::string contents;
  ASSERT_TRUE(vyrk::ReadFileToString(path.Append("f"), &contents));
  EXPECT_EQ(contents, "fixed");
}

// Covers the kinds of entry a read can meet: packed, empty, linked, unpacked, a directory, a
// missing name, and an entry whose bytes are not there.
TEST_F(VyrkUtilTest, ReadFileToString) {
  ArchiveBuilder builder;
  builder.AddFile("a.txt", "hello")
      .AddFile("dir/empty", "")
      .AddLink("link", "a.txt")
      .AddUnpackedFile("native.node", 6)
      .AddUnpackedFile("gone.node", 1);
  // The entry's offset is the size of the data added so far, so its 10 claimed bytes start exactly
  // where the archive's data ends. It has to stay after the packed files, or later data would fill
  // that range.
  builder.AddRawNode("past-end", R"({"size": 10, "offset": ")" +
                                     std::to_string(builder.data_size()) +
                                     R"("})");
  const base::FilePath archive = WriteArchive("app.vyrk", builder);
  ASSERT_TRUE(base::CreateDirectory(root_.Append("app.vyrk.unpacked")));
  // Only native.node gets a file beside the archive. gone.node is listed in the header but has
  // none, which is why its row expects false.
  ASSERT_TRUE(
      base::WriteFile(root_.Append("app.vyrk.unpacked/native.node"), "native"));
  ASSERT_TRUE(base::WriteFile(root_.Append("plain.txt"), "plain"));
  ASSERT_TRUE(base::WriteFile(root_.Append("broken.vyrk"), "broken!!"));

  struct Case {
    base::FilePath path;
    bool ok;
    std::string contents = "";
  };
  const Case cases[] = {
      {archive.Append("a.txt"), true, "hello"},
      {archive.Append("link"), true, "hello"},
      {archive.Append("dir/empty"), true, ""},
      {archive.Append("native.node"), true, "native"},
      {root_.Append("plain.txt"), true, "plain"},
      {archive.Append("gone.node"), false},
      {archive.Append("past-end"), false},
      {archive.Append("dir"), false},
      {archive.Append("missing"), false},
      // The archive itself is not inside it: a plain read of its bytes.
      {archive, true, builder.Build()},
      {root_.Append("broken.vyrk/a"), false},
      {root_.Append("missing.txt"), false},
  };
  ScopedLogCapture capture;  // broken.vyrk logs why it is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.value());
    // Left over on purpose: a successful read must replace it, even with the empty contents of
    // dir/empty.
    std::string contents = "stale";
    ASSERT_EQ(vyrk::ReadFileToString(c.path, &contents), c.ok);
    // A failed read promises nothing about the contents, so they are not checked then.
    if (c.ok) {
      EXPECT_EQ(contents, c.contents);
    }
  }
}

// The archive file may shrink after its header was read; a read that comes
// up short must fail rather than hand out a zero-filled tail.
TEST_F(VyrkUtilTest, ReadOfATruncatedArchiveFails) {
  // "b" is added last so that cutting the end of the file damages it and leaves "a" whole.
  const base::FilePath path = WriteArchive(
      "app.vyrk", ArchiveBuilder().AddFile("a", "first").AddFile("b", "last"));
  std::string contents;
  // This read opens the archive, so the reads after the truncation work with the header parsed
  // here.
  ASSERT_TRUE(vyrk::ReadFileToString(path.Append("b"), &contents));
  EXPECT_EQ(contents, "last");

  int64_t length = 0;
  ASSERT_TRUE(base::GetFileSize(path, &length));
  // Two bytes go, so of the four bytes of "last" only "la" remain in the file.
  ASSERT_EQ(truncate(path.value().c_str(), length - 2), 0);
  EXPECT_FALSE(vyrk::ReadFileToString(path.Append("b"), &contents));
  // The archive stays usable after a failed read: "a" lies before the cut and is still complete.
  ASSERT_TRUE(vyrk::ReadFileToString(path.Append("a"), &contents));
  EXPECT_EQ(contents, "first");
}

// The record that fits the five bytes of "hello", with the digest in lower-case hex; the tests
// copy it and change one field.
IntegrityPayload HelloIntegrity() {
  IntegrityPayload integrity;
  integrity.algorithm = HashAlgorithm::kSHA256;
  integrity.hash = kHelloHash;
  return integrity;
}

// No fixture and nothing on disk before or inside the statements: the
// child of a death test may be a fresh run of the test that never gets to
// clean up.
TEST(VyrkIntegrityDeathTest, MismatchesEndTheProcess) {
  // In this style the child runs the test binary again rather than continuing from a fork, which
  // matters because another test in this program starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const IntegrityPayload integrity = HelloIntegrity();
  // The matching case has to return, otherwise the test process itself would end here.
  ValidateIntegrityOrDie("hello", 5, integrity);

  // One letter differs. The pattern wants the stored digest first and the computed one second, as
  // 64 hex digits for the 32 bytes of SHA-256; the brackets are escaped because the text is a
  // regular expression.
  EXPECT_DEATH(ValidateIntegrityOrDie("hellO", 5, integrity),
               std::string("Integrity check failed for vyrk archive \\(") +
                   kHelloHash + " vs [0-9a-f]{64}\\)");
  // The stored digest is compared byte for byte.
  IntegrityPayload upper = integrity;
  upper.hash = base::ToUpperASCII(kHelloHash);
  EXPECT_DEATH(ValidateIntegrityOrDie("hello", 5, upper),
               "Integrity check failed for vyrk archive");
  // The digest still fits the data, so only the algorithm can be the reason for ending the
  // process.
  IntegrityPayload none = integrity;
  none.algorithm = HashAlgorithm::kNone;
  EXPECT_DEATH(ValidateIntegrityOrDie("hello", 5, none),
               "Unsupported hashing algorithm in ValidateIntegrityOrDie");

  // A copy out of an archive is checked before it is written.
  EXPECT_DEATH(
      {
        const int fd = memfd_create("source", 0);
        CHECK_EQ(write(fd, "xxhelloxx", 9), 9);
        base::File source{base::ScopedFD(fd)};
        ScopedTemporaryFile temp;
        temp.InitFromFile(&source, "", 1, 5, integrity);
      },
      "Integrity check failed for vyrk archive");
}

TEST_F(VyrkUtilTest, CopiesMatchingTheirIntegrityAreWritten) {
  const base::FilePath source = root_.Append("source");
  ASSERT_TRUE(base::WriteFile(source, "xxhelloxx"));
  base::File file(source, base::File::FLAG_OPEN | base::File::FLAG_READ);
  ScopedTemporaryFile temp;
  // Offset 2 and size 5 select "hello" from "xxhelloxx". The death test above starts at offset 1,
  // which selects "xhell" and so fails the check.
  ASSERT_TRUE(temp.InitFromFile(&file, "", 2, 5, HelloIntegrity()));
  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(temp.path(), &contents));
  EXPECT_EQ(contents, "hello");
}

// Switches the read log on and moves its directory under a temporary one. Both are done through
// environment variables, which belong to the whole process, so TearDown has to put them back.
class VyrkReadLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    // Copied into a string at once, because the setenv() below may invalidate the pointer getenv()
    // returned.
    const char* tmpdir = getenv("TMPDIR");
    if (tmpdir)
      saved_tmpdir_ = tmpdir;
    setenv("TMPDIR", temp_dir_.GetPath().value().c_str(), 1);
    setenv(kLogReadsEnvVar, "1", 1);
    log_dir_ = GetReadLogDirectory();
    // Makes sure the redirection worked before a test creates, changes or deletes anything under
    // log_dir_.
    ASSERT_EQ(log_dir_.DirName(), temp_dir_.GetPath());
  }
  void TearDown() override {
    unsetenv(kLogReadsEnvVar);
    // An unset TMPDIR is restored as unset; setting it to an empty string would be a different
    // state.
    if (saved_tmpdir_)
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  // Each test names its own archives: open logs are kept per archive path
  // for the life of the process.
  base::FilePath ArchivePath(const std::string& name) {
    return temp_dir_.GetPath().Append(name);
  }

  base::ScopedTempDir temp_dir_;
  // Empty when TMPDIR was not set before the test.
  std::optional<std::string> saved_tmpdir_;
  base::FilePath log_dir_;
};

TEST_F(VyrkReadLogTest, AppendsOneLinePerReadWhileEnabled) {
  const base::FilePath archive = ArchivePath("appends.vyrk");
  const base::FilePath log = GetReadLogPath(archive);
  EXPECT_EQ(log, log_dir_.Append("appends-access-log.txt"));

  ASSERT_TRUE(LogVyrkRead(archive, "main.js", 1234));
  // The largest 64-bit unsigned value, which would come out negative if the offset were printed as
  // signed.
  ASSERT_TRUE(LogVyrkRead(archive, "lib/a.js", 18446744073709551615u));
  // The variable is looked at on every call, so logging stops at once; unset and set to an empty
  // string both count as off.
  unsetenv(kLogReadsEnvVar);
  EXPECT_FALSE(LogVyrkRead(archive, "not-logged.js", 1));
  setenv(kLogReadsEnvVar, "", 1);
  EXPECT_FALSE(LogVyrkRead(archive, "not-logged.js", 1));

  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(log, &contents));
  EXPECT_EQ(contents, "main.js: 1234\nlib/a.js: 18446744073709551615\n");

  struct stat st;
  ASSERT_EQ(stat(log.value().c_str(), &st), 0);
  // The mask leaves out the file type bits. Only the owner may read or write the log, and only the
  // owner may enter its directory.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(log_dir_.value().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A second run appends to the same log.
  base::ScopedFD fd = OpenReadLog(archive);
  ASSERT_TRUE(fd.is_valid());
  ASSERT_TRUE(base::WriteFileDescriptor(fd.get(), "again: 1\n"));
  ASSERT_TRUE(base::ReadFileToString(log, &contents));
  // The leading newline shows that the new line follows the earlier ones and that opening did not
  // truncate the log.
  EXPECT_TRUE(base::EndsWith(contents, "\nagain: 1\n"));
}

// Each refusal is set up alone, with everything else in order, so that a failure can have only the
// intended cause.
TEST_F(VyrkReadLogTest, RefusesLogsOthersCouldHavePlanted) {
  const base::FilePath victim = temp_dir_.GetPath().Append("victim");
  ASSERT_TRUE(base::WriteFile(victim, "keep"));

  // A symlink in place of the log file.
  ASSERT_TRUE(base::CreateDirectory(log_dir_));
  // Owner-only, so the directory itself is acceptable and only the link at the log's name can
  // cause the refusal.
  ASSERT_EQ(chmod(log_dir_.value().c_str(), 0700), 0);
  const base::FilePath link_archive = ArchivePath("link.vyrk");
  ASSERT_TRUE(base::CreateSymbolicLink(victim, GetReadLogPath(link_archive)));
  EXPECT_FALSE(OpenReadLog(link_archive).is_valid());
  EXPECT_FALSE(LogVyrkRead(link_archive, "a.js", 1));

  // A directory that others may write to.
  ASSERT_EQ(chmod(log_dir_.value().c_str(), 0777), 0);
  EXPECT_FALSE(OpenReadLog(ArchivePath("open-dir.vyrk")).is_valid());

  // A symlink in place of the directory.
  ASSERT_TRUE(base::DeletePathRecursively(log_dir_));
  const base::FilePath elsewhere = temp_dir_.GetPath().Append("elsewhere");
  ASSERT_TRUE(base::CreateDirectory(elsewhere));
  // The target has acceptable permissions, so the refusal must come from the link and not from
  // what it points to.
  ASSERT_EQ(chmod(elsewhere.value().c_str(), 0700), 0);
  ASSERT_TRUE(base::CreateSymbolicLink(elsewhere, log_dir_));
  EXPECT_FALSE(OpenReadLog(ArchivePath("dir-link.vyrk")).is_valid());
  // Being refused is not enough: nothing may have been created through the link first.
  EXPECT_TRUE(base::IsDirectoryEmpty(elsewhere));

  std::string contents;
  // Still the original text, so the linked file was neither appended to nor truncated.
  ASSERT_TRUE(base::ReadFileToString(victim, &contents));
  EXPECT_EQ(contents, "keep");
}

}  // namespace
}  // namespace kestrune::vyrk
