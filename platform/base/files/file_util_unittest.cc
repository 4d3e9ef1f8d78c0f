/*
 * Runs the file helpers and the atomic writer against a real file system and checks what is left
 * on disk. The fixture gives every test a fresh temporary directory; a test builds files, links or
 * FIFOs there, calls the functions, then reads back contents, modes, errno or directory listings.
 * The fixture's helpers use CreateDirectory, WriteFile and ReadFileToString themselves, so a fault
 * in one of those shows up in many tests at once. Tests that need a second file system or a
 * non-root user skip themselves when the machine does not offer it.
 */
#include "base/files/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "base/files/file.h"
#include "base/files/file_enumerator.h"
#include "base/files/important_file_writer.h"
#include "base/files/scoped_file.h"
#include "base/files/scoped_temp_dir.h"
#include "base/test_support/entry_names.h"
#include "base/time/time.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// gtest builds a new fixture object for each test, so files made by one test are not seen by
// another and names like "file" can be reused.
class FileUtilTest : public testing::Test {
 protected:
  // A fatal failure in SetUp() keeps gtest from running the test body, so no test works on an
  // unset directory.
  void SetUp() override { ASSERT_TRUE(temp_dir_.CreateUniqueTempDir()); }

  // Has a usable value only once SetUp() has run.
  const FilePath& dir() const { return temp_dir_.GetPath(); }

  // Creates missing parents first, so `name` may contain separators, as in "tree/sub/deeper/f". It
  // uses EXPECT because ASSERT needs a function returning void; the path is therefore returned
  // even when writing failed.
  FilePath WriteTestFile(std::string_view name, std::string_view contents) {
    FilePath path = dir().Append(name);
    EXPECT_TRUE(CreateDirectory(path.DirName()));
    EXPECT_TRUE(WriteFile(path, contents));
    return path;
  }

  // A failed read marks the test as failed and prints the path, but the caller goes on with
  // whatever was read.
  std::string Read(const FilePath& path) {
    std::string contents;
    EXPECT_TRUE(ReadFileToString(path, &contents)) << path;
    return contents;
  }

  ScopedTempDir temp_dir_;
};

TEST_F(FileUtilTest, ReadFileToStringWithMaxSize) {
  const FilePath path = WriteTestFile("data", "0123456789");
  struct Case {
    size_t max_size;
    bool result;
    const char* contents;
  };
  // The file has 10 bytes. A limit of 9 cuts it and fails, while 10 succeeds: a file exactly as
  // large as the limit is not too large. A limit of 0 fails here because the file is not empty.
  const Case kCases[] = {
      {0, false, ""},           {3, false, "012"},
      {9, false, "012345678"},  {10, true, "0123456789"},
      {11, true, "0123456789"}, {1000, true, "0123456789"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.max_size);
    // Shows that the call replaces old contents instead of appending to them, also when it returns
    // false.
    std::string contents = "stale";
    EXPECT_EQ(c.result,
              ReadFileToStringWithMaxSize(path, &contents, c.max_size));
    EXPECT_EQ(c.contents, contents);
  }

  // Larger than one read chunk, cut exactly at the limit.
  const std::string big(200000, 'x');
  // The file is 200001 bytes long and the limit 200000, so just the final "y" is over: the result
  // must be false and the buffer must hold only the "x" bytes.
  const FilePath big_path = WriteTestFile("big", big + "y");
  std::string contents;
  EXPECT_FALSE(ReadFileToStringWithMaxSize(big_path, &contents, big.size()));
  EXPECT_EQ(big, contents);
  EXPECT_TRUE(ReadFileToString(big_path, &contents));
  EXPECT_EQ(big + "y", contents);
}

TEST_F(FileUtilTest, ReadFileToStringFailures) {
  // The old value must be gone even when the file cannot be opened at all.
  std::string contents = "stale";
  EXPECT_FALSE(ReadFileToString(dir().Append("missing"), &contents));
  EXPECT_EQ("", contents);
  // Linux lets a directory be opened read-only and fails the read() instead, so this covers an
  // error that comes after a successful open.
  EXPECT_FALSE(ReadFileToString(dir(), &contents));
  EXPECT_FALSE(ReadFileToString(FilePath(), &contents));

  // Paths with ".." are refused even when they resolve to a real file.
  const FilePath path = WriteTestFile("sub/f", "x");
  EXPECT_FALSE(ReadFileToString(
      dir().Append("sub").Append("..").Append("sub/f"), &contents));
  EXPECT_TRUE(ReadFileToString(path, nullptr));

  // Files that report size 0 still read fully.
  EXPECT_TRUE(ReadFileToString(FilePath("/proc/self/status"), &contents));
  EXPECT_NE(std::string::npos, contents.find("Pid:"));

  // Stops the test before the next line dereferences an empty optional, which would be undefined
  // behavior.
  ASSERT_TRUE(ReadFileToBytes(path).has_value());
  EXPECT_EQ(std::vector<uint8_t>({'x'}), *ReadFileToBytes(path));
  EXPECT_FALSE(ReadFileToBytes(dir().Append("missing")).has_value());
}

TEST_F(FileUtilTest, ReadRegularFileToStringRefusesOtherKinds) {
  const FilePath file = WriteTestFile("file", "{}");
  const FilePath link = dir().Append("link");
  ASSERT_TRUE(CreateSymbolicLink(file, link));
  const FilePath fifo = dir().Append("fifo");
  ASSERT_EQ(mkfifo(fifo.value().c_str(), 0600), 0);
  const FilePath device_link = dir().Append("zero");
  ASSERT_TRUE(CreateSymbolicLink(FilePath("/dev/zero"), device_link));

  struct Case {
    const char* name;
    FilePath path;
    bool result;
    // Compared only when `result` is false; errno means nothing after a success, so the 0 entries
    // are placeholders.
    int error;
  };
  const Case kCases[] = {
      {"regular file", file, true, 0},
      {"link to a regular file", link, true, 0},
      // Would wait for a writer for good.
      {"fifo", fifo, false, EINVAL},
      // Would read without end.
      {"link to /dev/zero", device_link, false, EINVAL},
      {"directory", dir(), false, EINVAL},
      {"missing", dir().Append("missing"), false, ENOENT},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string contents = "stale";
    // Clears what the previous row left behind. Without it, the EINVAL from the FIFO could satisfy
    // the check for the rows after it.
    errno = 0;
    EXPECT_EQ(c.result, ReadRegularFileToString(c.path, &contents));
    // Both successful rows reach the same file, hence the single expected text. A refusal must
    // also clear "stale".
    EXPECT_EQ(c.result ? "{}" : "", contents);
    if (!c.result) {
      EXPECT_EQ(c.error, errno);
    }
  }
}

TEST_F(FileUtilTest, WriteAndAppend) {
  const FilePath path = dir().Append("f");
  EXPECT_FALSE(AppendToFile(path, "x"));  // Appending needs an existing file.
  // The refused append must not have created the file as a side effect.
  EXPECT_FALSE(PathExists(path));

  // The explicit length keeps the embedded NUL; built from the literal alone, the string would end
  // after "a".
  ASSERT_TRUE(WriteFile(path, std::string("a\0b", 3)));
  EXPECT_EQ(std::string("a\0b", 3), Read(path));
  ASSERT_TRUE(WriteFile(path, "new"));  // Truncates.
  EXPECT_EQ("new", Read(path));
  ASSERT_TRUE(AppendToFile(path, "+more"));
  EXPECT_EQ("new+more", Read(path));
  // This overload returns the byte count rather than a bool, so success is 3 here.
  EXPECT_EQ(3, WriteFile(path, "xyz", 3));
  EXPECT_EQ("xyz", Read(path));
  const std::vector<uint8_t> bytes = {1, 2, 0, 3};
  ASSERT_TRUE(WriteFile(path, bytes));
  // Compares a vector with an optional: an empty optional is never equal to a value, so a failed
  // read fails this check too.
  EXPECT_EQ(bytes, ReadFileToBytes(path));

  char buffer[8];
  // The file has 4 bytes. A limit of 2 yields 2, and a buffer of 8 yields 4: a count below the
  // limit marks the end of the file, not an error.
  EXPECT_EQ(2, ReadFile(path, buffer, 2));
  EXPECT_EQ(4, ReadFile(path, buffer, sizeof(buffer)));

  // WriteFile does not create missing parents, unlike the fixture's WriteTestFile.
  EXPECT_FALSE(WriteFile(dir().Append("no/such/dir/f"), "x"));
  EXPECT_FALSE(WriteFile(dir(), "x"));
  EXPECT_EQ(-1, WriteFile(path, "x", -1));
}

TEST_F(FileUtilTest, CreateDirectoryIsRecursive) {
  const FilePath deep = dir().Append("a/b/c/d");
  ASSERT_TRUE(CreateDirectory(deep));
  EXPECT_TRUE(DirectoryExists(deep));
  EXPECT_TRUE(IsDirectoryEmpty(deep));
  EXPECT_FALSE(IsDirectoryEmpty(dir().Append("a")));
  // Already there is success.
  EXPECT_TRUE(CreateDirectory(deep));
  // A trailing separator must not turn an existing directory into a failure.
  EXPECT_TRUE(CreateDirectory(dir().Append("a/b/")));

  int mode = 0;
  ASSERT_TRUE(GetPosixFilePermissions(deep, &mode));
  EXPECT_EQ(0700, mode);

  // A file in the way is an error, whether it is the target or a parent.
  const FilePath file = WriteTestFile("file", "x");
  File::Error error = File::FILE_OK;
  EXPECT_FALSE(CreateDirectoryAndGetError(file, &error));
  EXPECT_EQ(File::FILE_ERROR_EXISTS, error);
  // Reset so that the value from the first call cannot pass for the result of the second.
  error = File::FILE_OK;
  EXPECT_FALSE(CreateDirectoryAndGetError(file.Append("sub"), &error));
  EXPECT_EQ(File::FILE_ERROR_EXISTS, error);
  // Neither failed call may have removed or changed the file that was in the way.
  EXPECT_EQ("x", Read(file));

  EXPECT_FALSE(CreateDirectory(FilePath()));
}

TEST_F(FileUtilTest, Deletion) {
  const FilePath file = WriteTestFile("tree/file", "x");
  const FilePath tree = dir().Append("tree");
  WriteTestFile("tree/sub/deeper/f", "y");
  const FilePath outside = WriteTestFile("outside/keep", "keep");
  // The link sits two levels down, so the recursive deletion meets it while walking the tree, not
  // as its starting point.
  ASSERT_TRUE(
      CreateSymbolicLink(dir().Append("outside"), tree.Append("sub/link")));

  // Non-recursive deletion leaves non-empty directories alone.
  EXPECT_FALSE(DeleteFile(tree));
  // The failed call must not have removed part of the tree.
  EXPECT_TRUE(PathExists(file));
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_FALSE(PathExists(file));
  EXPECT_TRUE(DeleteFile(file));  // Absent is success.
  // The parent was deleted above, so the lookup already fails at a missing component, and that
  // counts as absent as well.
  EXPECT_TRUE(DeleteFile(file.Append("below-a-missing-file")));

  // Recursive deletion removes the link, not what it points to.
  EXPECT_TRUE(DeletePathRecursively(tree));
  EXPECT_FALSE(PathExists(tree));
  EXPECT_EQ("keep", Read(outside));
  EXPECT_TRUE(DeletePathRecursively(tree));

  const FilePath empty_dir = dir().Append("empty");
  ASSERT_TRUE(CreateDirectory(empty_dir));
  EXPECT_TRUE(DeleteFile(empty_dir));
  EXPECT_FALSE(DirectoryExists(empty_dir));
}

TEST_F(FileUtilTest, CopyFile) {
  const FilePath from = WriteTestFile("from", "contents");
  const FilePath to = dir().Append("to");
  ASSERT_TRUE(CopyFile(from, to));
  EXPECT_EQ("contents", Read(to));
  int mode = 0;
  ASSERT_TRUE(GetPosixFilePermissions(to, &mode));
  // The mode is not taken from the source, which WriteFile created with 0666 less the umask.
  EXPECT_EQ(0600, mode);

  // Overwrites an existing file.
  ASSERT_TRUE(WriteFile(to, "a much longer previous content"));
  ASSERT_TRUE(CopyFile(from, to));
  EXPECT_EQ("contents", Read(to));

  // Copying a file onto itself, also through a link, must not truncate it.
  EXPECT_FALSE(CopyFile(from, from));
  ASSERT_TRUE(CreateSymbolicLink(from, dir().Append("alias")));
  // The two paths differ as text, so comparing names would not catch this; the link has to be
  // followed to see that both are one file.
  EXPECT_FALSE(CopyFile(from, dir().Append("alias")));
  EXPECT_EQ("contents", Read(from));

  EXPECT_FALSE(CopyFile(dir().Append("missing"), to));
  EXPECT_FALSE(CopyFile(from, dir()));
  // Directories are refused as a source here; CopyDirectory handles them.
  EXPECT_FALSE(CopyFile(dir(), dir().Append("dircopy")));
  EXPECT_FALSE(CopyFile(from, dir().Append("x/../to2")));
}

TEST_F(FileUtilTest, CopyDirectoryAndMove) {
  WriteTestFile("src/a", "A");
  WriteTestFile("src/sub/b", "B");
  const FilePath src = dir().Append("src");
  const FilePath copy = dir().Append("copy");
  // `copy` does not exist yet and becomes the counterpart of `src` itself: "src/a" arrives as
  // "copy/a", not as "copy/src/a".
  ASSERT_TRUE(CopyDirectory(src, copy, /*recursive=*/true));
  EXPECT_EQ("A", Read(copy.Append("a")));
  EXPECT_EQ("B", Read(copy.Append("sub/b")));

  const FilePath shallow = dir().Append("shallow");
  ASSERT_TRUE(CopyDirectory(src, shallow, /*recursive=*/false));
  EXPECT_TRUE(PathExists(shallow.Append("a")));
  // Without recursion the subdirectory is left out altogether, not created empty.
  EXPECT_FALSE(PathExists(shallow.Append("sub")));

  // Into itself would never finish.
  EXPECT_FALSE(CopyDirectory(src, src.Append("inner"), true));
  // The refusal has to come before anything is created inside the source.
  EXPECT_FALSE(PathExists(src.Append("inner")));

  const FilePath moved = dir().Append("moved");
  ASSERT_TRUE(Move(src, moved));
  EXPECT_FALSE(PathExists(src));
  EXPECT_EQ("B", Read(moved.Append("sub/b")));

  // A file may replace a file, but not a directory.
  const FilePath file = WriteTestFile("file", "new");
  const FilePath target = WriteTestFile("target", "old");
  EXPECT_FALSE(Move(file, moved));
  // A refused move must leave its source in place.
  EXPECT_TRUE(PathExists(file));
  ASSERT_TRUE(Move(file, target));
  EXPECT_EQ("new", Read(target));
  EXPECT_FALSE(Move(dir().Append("missing"), target));
  // A missing source must be noticed before the existing target is touched.
  EXPECT_EQ("new", Read(target));

  File::Error error = File::FILE_OK;
  EXPECT_FALSE(ReplaceFile(dir().Append("missing"), target, &error));
  EXPECT_EQ(File::FILE_ERROR_NOT_FOUND, error);
}

TEST_F(FileUtilTest, MoveAcrossFileSystems) {
  // /dev/shm is a separate tmpfs on most Linux systems; rename() then fails
  // with EXDEV and Move has to copy.
  ScopedTempDir other;
  if (!other.CreateUniqueTempDirUnderPath(FilePath("/dev/shm")))
    GTEST_SKIP() << "no /dev/shm";
  struct stat a, b;
  // Equal device numbers mean one file system, where rename() would simply work and the fallback
  // would go untested.
  ASSERT_EQ(0, stat(dir().value().c_str(), &a));
  ASSERT_EQ(0, stat(other.GetPath().value().c_str(), &b));
  if (a.st_dev == b.st_dev)
    GTEST_SKIP() << "temp dir and /dev/shm share a file system";

  const FilePath file = WriteTestFile("file", "payload");
  // Differs from the 0600 that CopyFile gives a new file, so finding 0640 on the target shows that
  // the fallback carries the permissions over.
  ASSERT_TRUE(SetPosixFilePermissions(file, 0640));
  const FilePath target = other.GetPath().Append("file");
  // An existing target makes the fallback replace a file, not just create one.
  ASSERT_TRUE(WriteFile(target, "old"));
  ASSERT_TRUE(Move(file, target));
  EXPECT_FALSE(PathExists(file));
  EXPECT_EQ("payload", Read(target));
  int mode = 0;
  ASSERT_TRUE(GetPosixFilePermissions(target, &mode));
  EXPECT_EQ(0640, mode);
  // The listing must show the target alone, with no helper file left over from the copy.
  EXPECT_EQ(std::set<std::string>({"file"}), test::EntryNames(other.GetPath()));

  WriteTestFile("tree/sub/x", "X");
  const FilePath tree_target = other.GetPath().Append("tree");
  // For a directory the fallback has to copy the whole tree and then delete the source tree.
  ASSERT_TRUE(Move(dir().Append("tree"), tree_target));
  EXPECT_FALSE(PathExists(dir().Append("tree")));
  EXPECT_EQ("X", Read(tree_target.Append("sub/x")));
}

TEST_F(FileUtilTest, InfoLinksAndPermissions) {
  const FilePath file = WriteTestFile("file", "12345");
  int64_t size = 0;
  ASSERT_TRUE(GetFileSize(file, &size));
  EXPECT_EQ(5, size);
  EXPECT_FALSE(GetFileSize(dir().Append("missing"), &size));

  const Time modified = Time::FromTimeT(1000000000);
  const Time accessed = Time::FromTimeT(1100000000);
  // Access time comes first in the argument list. The two values differ, so swapped times would be
  // caught below.
  ASSERT_TRUE(TouchFile(file, accessed, modified));
  File::Info info;
  // Nothing reads the file between setting the times and this call; a read could move the access
  // time.
  ASSERT_TRUE(GetFileInfo(file, &info));
  EXPECT_EQ(5, info.size);
  EXPECT_FALSE(info.is_directory);
  EXPECT_FALSE(info.is_symbolic_link);
  EXPECT_EQ(modified, info.last_modified);
  EXPECT_EQ(accessed, info.last_accessed);

  const FilePath link = dir().Append("link");
  ASSERT_TRUE(CreateSymbolicLink(file, link));
  EXPECT_TRUE(IsLink(link));
  EXPECT_FALSE(IsLink(file));
  ASSERT_TRUE(GetFileInfo(link, &info));
  EXPECT_TRUE(info.is_symbolic_link);
  EXPECT_EQ(5, info.size);  // Describes the target.
  FilePath target;
  ASSERT_TRUE(ReadSymbolicLink(link, &target));
  EXPECT_EQ(file, target);
  EXPECT_FALSE(ReadSymbolicLink(file, &target));
  EXPECT_FALSE(CreateSymbolicLink(file, link));  // Exists already.

  const FilePath dangling = dir().Append("dangling");
  // Creating a link does not require its target to exist.
  ASSERT_TRUE(CreateSymbolicLink(dir().Append("nowhere"), dangling));
  EXPECT_FALSE(PathExists(dangling));
  EXPECT_TRUE(IsLink(dangling));
  ASSERT_TRUE(GetFileInfo(dangling, &info));
  EXPECT_TRUE(info.is_symbolic_link);

  ASSERT_TRUE(GetFileInfo(dir(), &info));
  EXPECT_TRUE(info.is_directory);

  // The three bits are 0400, 0200 and 0040, which add up to 0640.
  ASSERT_TRUE(SetPosixFilePermissions(file, FILE_PERMISSION_READ_BY_USER |
                                                FILE_PERMISSION_WRITE_BY_USER |
                                                FILE_PERMISSION_READ_BY_GROUP));
  int mode = 0;
  ASSERT_TRUE(GetPosixFilePermissions(file, &mode));
  EXPECT_EQ(0640, mode);
  EXPECT_FALSE(SetPosixFilePermissions(file, 04755));  // setuid: refused.
  ASSERT_TRUE(GetPosixFilePermissions(file, &mode));
  // The rejected mode must not be applied in part, for example as 0755 with the extra bit dropped.
  EXPECT_EQ(0640, mode);
  EXPECT_FALSE(SetPosixFilePermissions(dir().Append("missing"), 0600));
}

TEST_F(FileUtilTest, ResolvingPaths) {
  const FilePath file = WriteTestFile("real/file", "x");
  ASSERT_TRUE(CreateSymbolicLink(dir().Append("real"), dir().Append("alias")));

  // The temporary directory may itself be reached through a symlink, so expected results are built
  // from its resolved form instead of dir().
  const FilePath real_dir = MakeAbsoluteFilePath(dir());
  ASSERT_FALSE(real_dir.empty());
  // The link is resolved before "..": "alias" leads to "real", whose parent is the test directory,
  // and from there "real/./file" is reached.
  EXPECT_EQ(real_dir.Append("real/file"),
            MakeAbsoluteFilePath(dir().Append("alias/../real/./file")));
  EXPECT_TRUE(MakeAbsoluteFilePath(dir().Append("missing")).empty());
  EXPECT_TRUE(MakeAbsoluteFilePath(FilePath()).empty());

  FilePath normalized;
  ASSERT_TRUE(NormalizeFilePath(dir().Append("alias/file"), &normalized));
  EXPECT_EQ(real_dir.Append("real/file"), normalized);
  // The link resolves, but to a directory, which NormalizeFilePath rejects.
  EXPECT_FALSE(NormalizeFilePath(dir().Append("alias"), &normalized));

  FilePath original;
  // The working directory belongs to the whole process, so it is saved here and restored below for
  // the tests that follow.
  ASSERT_TRUE(GetCurrentDirectory(&original));
  ASSERT_TRUE(SetCurrentDirectory(dir().Append("alias")));
  FilePath current;
  EXPECT_TRUE(GetCurrentDirectory(&current));
  // Entered through the link, the directory is still reported by its resolved name.
  EXPECT_EQ(real_dir.Append("real"), current);
  EXPECT_EQ(real_dir.Append("real/file"),
            MakeAbsoluteFilePath(FilePath("file")));
  ASSERT_TRUE(SetCurrentDirectory(original));
  EXPECT_FALSE(SetCurrentDirectory(dir().Append("missing")));
}

TEST_F(FileUtilTest, TemporaryFilesAndDirectories) {
  FilePath temp_file;
  ASSERT_TRUE(CreateTemporaryFileInDir(dir(), &temp_file));
  EXPECT_EQ(dir(), temp_file.DirName());
  EXPECT_TRUE(PathExists(temp_file));
  FilePath second;
  ASSERT_TRUE(CreateTemporaryFileInDir(dir(), &second));
  // The first file still exists, so the second call has to choose another name.
  EXPECT_NE(temp_file, second);

  FilePath fd_path;
  ScopedFD fd = CreateAndOpenFdForTemporaryFileInDir(dir(), &fd_path);
  ASSERT_TRUE(fd.is_valid());
  EXPECT_TRUE(WriteFileDescriptor(fd.get(), "via fd"));
  EXPECT_EQ("via fd", Read(fd_path));
  int mode = 0;
  ASSERT_TRUE(GetPosixFilePermissions(fd_path, &mode));
  EXPECT_EQ(0600, mode);

  FilePath new_dir;
  ASSERT_TRUE(CreateTemporaryDirInDir(dir(), "prefix_", &new_dir));
  EXPECT_TRUE(DirectoryExists(new_dir));
  // find() returns 0 only when the name starts with the prefix.
  EXPECT_EQ(0u, new_dir.BaseName().value().find("prefix_"));
  EXPECT_FALSE(CreateTemporaryDirInDir(dir(), "bad/prefix", &new_dir));
  EXPECT_FALSE(CreateTemporaryFileInDir(dir().Append("missing"), &temp_file));

  FilePath system_temp;
  ASSERT_TRUE(GetTempDir(&system_temp));
  EXPECT_TRUE(system_temp.IsAbsolute());
  EXPECT_FALSE(GetHomeDir().empty());
}

TEST_F(FileUtilTest, DescriptorHelpers) {
  ScopedFD read_end, write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, /*non_blocking=*/false));
  EXPECT_TRUE(fcntl(read_end.get(), F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(fcntl(read_end.get(), F_GETFL) & O_NONBLOCK);
  ASSERT_TRUE(SetNonBlocking(read_end.get()));
  EXPECT_TRUE(fcntl(read_end.get(), F_GETFL) & O_NONBLOCK);
  char c;
  // The pipe is empty while its write end is still open. Without O_NONBLOCK this read would wait
  // forever, and with the write end closed it would return 0 instead of -1.
  EXPECT_EQ(-1, read(read_end.get(), &c, 1));  // Would block.

  ScopedFD plain(dup(write_end.get()));  // dup() clears close-on-exec.
  ASSERT_TRUE(plain.is_valid());
  EXPECT_FALSE(fcntl(plain.get(), F_GETFD) & FD_CLOEXEC);
  ASSERT_TRUE(SetCloseOnExec(plain.get()));
  EXPECT_TRUE(fcntl(plain.get(), F_GETFD) & FD_CLOEXEC);
  EXPECT_FALSE(SetCloseOnExec(-1));
  EXPECT_FALSE(SetNonBlocking(-1));

  // ScopedFD closes on reset and hands over on release.
  const int raw = plain.get();
  plain.reset();
  // fcntl() fails on a closed descriptor. The check must directly follow the reset, since a
  // descriptor opened in between could get the same number.
  EXPECT_EQ(-1, fcntl(raw, F_GETFD));
  ScopedFD other(dup(write_end.get()));
  const int released = other.release();
  EXPECT_FALSE(other.is_valid());
  EXPECT_NE(-1, fcntl(released, F_GETFD));
  // After release() the ScopedFD no longer closes the descriptor, so the test must.
  close(released);

  FILE* file = OpenFile(dir().Append("stdio"), "w");
  ASSERT_NE(nullptr, file);
  EXPECT_TRUE(fcntl(fileno(file), F_GETFD) & FD_CLOEXEC);
  EXPECT_EQ(3u, fwrite("abc", 1, 3, file));
  // The three bytes may still sit in the stdio buffer; closing flushes them, so the file is read
  // back only afterwards.
  EXPECT_TRUE(CloseFile(file));
  EXPECT_EQ("abc", Read(dir().Append("stdio")));
  EXPECT_EQ(nullptr, OpenFile(dir().Append("missing/x"), "r"));
}

// Adds nothing to the fixture; it only groups the writer's tests under a suite name of their own.
class ImportantFileWriterTest : public FileUtilTest {};

TEST_F(ImportantFileWriterTest, ReplacesContents) {
  const FilePath path = dir().Append("state.json");
  ASSERT_TRUE(ImportantFileWriter::WriteFileAtomically(path, "v1"));
  EXPECT_EQ("v1", Read(path));
  // Empty data is a valid state to save: it yields an empty file and is neither refused nor
  // ignored.
  ASSERT_TRUE(ImportantFileWriter::WriteFileAtomically(path, ""));
  EXPECT_EQ("", Read(path));
  ASSERT_TRUE(ImportantFileWriter::WriteFileAtomically(path, "v2"));
  EXPECT_EQ("v2", Read(path));
  // After three writes only the target may remain in the directory.
  EXPECT_EQ(std::set<std::string>({"state.json"}), test::EntryNames(dir()));
}

TEST_F(ImportantFileWriterTest, FailureKeepsOldFileAndCleansUp) {
  // The rename fails: the target is a non-empty directory. Everything before
  // it succeeded, so a temporary file existed and must be gone.
  const FilePath blocked = dir().Append("blocked");
  WriteTestFile("blocked/old", "old contents");
  EXPECT_FALSE(ImportantFileWriter::WriteFileAtomically(blocked, "new"));
  EXPECT_EQ("old contents", Read(blocked.Append("old")));
  // Lists the parent of the blocked target, where a leftover temporary file would appear beside
  // it.
  EXPECT_EQ(std::set<std::string>({"blocked"}), test::EntryNames(dir()));

  // The temporary file cannot be created: the directory does not exist.
  EXPECT_FALSE(ImportantFileWriter::WriteFileAtomically(
      dir().Append("missing/file"), "new"));
  // The writer must not create missing parents.
  EXPECT_FALSE(PathExists(dir().Append("missing")));

  EXPECT_FALSE(ImportantFileWriter::WriteFileAtomically(FilePath(), "x"));
  EXPECT_FALSE(
      ImportantFileWriter::WriteFileAtomically(dir().Append("a/../b"), "x"));
}

TEST_F(ImportantFileWriterTest, UnwritableDirectoryKeepsOldFile) {
  if (geteuid() == 0)
    GTEST_SKIP() << "permissions do not restrict root";
  const FilePath sub = dir().Append("ro");
  const FilePath path = WriteTestFile("ro/settings", "old");
  // With 0500 the owner can list and enter the directory but not add entries, while "settings"
  // itself stays writable. Overwriting it in place would thus succeed and lose "old"; going
  // through a new file fails and keeps it.
  ASSERT_TRUE(SetPosixFilePermissions(sub, 0500));
  EXPECT_FALSE(ImportantFileWriter::WriteFileAtomically(path, "new"));
  // Write permission is restored before the checks because removing the entries during cleanup
  // needs it.
  ASSERT_TRUE(SetPosixFilePermissions(sub, 0700));
  EXPECT_EQ("old", Read(path));
  EXPECT_EQ(std::set<std::string>({"settings"}), test::EntryNames(sub));
}

}  // namespace
}  // namespace base
