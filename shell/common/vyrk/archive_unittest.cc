/*
 * Tests how an archive file is opened, how paths inside it are looked up, and how its contents are
 * copied out to temporary files. Builders from test_support produce the archive bytes, the fixture
 * writes them into a fresh temporary directory, and an Archive made on that path has to pass Init
 * before lookups can succeed. OpenTree supplies the tree that the general lookup tests share,
 * while tests of damaged or unusual headers frame their own JSON. Many checks run over tables of
 * cases, with SCOPED_TRACE naming the row that failed. Log lines count as behaviour here and are
 * compared through ScopedLogCapture.
 */
#include "shell/common/vyrk/archive.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/check.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/strings/string_util.h"
#include "base/threading/thread_restrictions.h"
#include "gtest/gtest.h"
#include "shell/common/vyrk/scoped_temporary_file.h"
#include "shell/common/vyrk/test_support/archive_builder.h"
#include "shell/common/vyrk/test_support/scoped_log_capture.h"

namespace kestrune::vyrk {
namespace {

using test::ArchiveBuilder;
using test::EncodeUInt32;
using test::FrameArchive;
using test::HeaderRecord;
using test::ScopedLogCapture;
using test::SizeRecord;

// Reads with pread, so the position of the archive's descriptor does not move. A short read
// shortens the string and a failed one empties it, so a range running past the end of the file
// shows up as a length mismatch and not as trailing NULs.
std::string ReadAt(int fd, uint64_t offset, size_t size) {
  std::string bytes(size, '\0');
  const ssize_t n = pread(fd, bytes.data(), size, static_cast<off_t>(offset));
  bytes.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return bytes;
}

// Turns paths into plain strings so that a listing can be compared with literals. The order is
// kept, which means the comparisons below also check the order in which Readdir reports names.
std::vector<std::string> Names(const std::vector<base::FilePath>& paths) {
  std::vector<std::string> names;
  for (const base::FilePath& path : paths)
    names.push_back(path.value());
  return names;
}

// Gives each test its own directory, so archives of the same name in different tests never meet.
class VyrkArchiveTest : public ::testing::Test {
 protected:
  // ASSERT here stops the test body from running when there is no directory to write into.
  void SetUp() override { ASSERT_TRUE(temp_dir_.CreateUniqueTempDir()); }

  // Replaces a file of the same name, which the loop over damaged archives relies on. The check is
  // an EXPECT because gtest's ASSERT macros return without a value and so cannot be used in a
  // function that returns one.
  base::FilePath Write(const std::string& name, const std::string& bytes) {
    const base::FilePath path = temp_dir_.GetPath().Append(name);
    EXPECT_TRUE(base::WriteFile(path, bytes));
    return path;
  }

  // The archive that most lookups run against. A root "b.js" differs from
  // "dir/b.js" so that a lookup that wrongly restarts at the root shows.
  std::unique_ptr<Archive> OpenTree() {
    // Link targets are written from the archive's root, not from the directory that holds the
    // link: "nested/up" points to "link-dir" at the top level. The entries under "bad" each break
    // one rule of a file node and must not stop the rest of the header from loading.
    ArchiveBuilder builder;
    builder.AddFile("a.txt", "hello")
        .AddFile("b.js", "root bee")
        .AddFile("dir/b.js", "bee", /*executable=*/true)
        .AddFile("dir/sub/empty", "")
        .AddLink("link-file", "dir/b.js")
        .AddLink("link-dir", "dir")
        .AddLink("link-link", "link-file")
        .AddUnpackedFile("native.node", 10, /*executable=*/true)
        .AddUnpackedFile("dir/u.node", 3)
        .AddLink("loop/a", "loop/b")
        .AddLink("loop/b", "loop/a")
        .AddLink("self", "self")
        .AddLink("dangling", "dir/missing")
        .AddLink("link-root", "")
        .AddLink("nested/up", "link-dir")
        .AddLink("nested/native", "native.node")
        .AddRawNode("dots/..", R"({"size": 1, "unpacked": true})")
        .AddRawNode("bad/negative", R"({"size": -1, "offset": "0"})")
        .AddRawNode("bad/negative-unpacked",
                    R"({"size": -1, "unpacked": true})")
        .AddRawNode("bad/huge", R"({"size": 3000000000, "offset": "0"})")
        .AddRawNode("bad/fraction", R"({"size": 1.5, "offset": "0"})")
        .AddRawNode("bad/no-size", R"({"offset": "0"})")
        .AddRawNode("bad/no-offset", R"({"size": 1})")
        .AddRawNode("bad/number-offset", R"({"size": 1, "offset": 0})")
        .AddRawNode("bad/text-offset", R"({"size": 1, "offset": "1x"})")
        .AddRawNode("bad/max-offset",
                    R"({"size": 1, "offset": "18446744073709551615"})");
    // Reaches two bytes past the end of the data region.
    builder.AddRawNode("bad/past-end",
                       R"({"size": 4, "offset": ")" +
                           std::to_string(builder.data_size() - 2) + R"("})");
    // Packed files have to be added before "bad/past-end" is worked out from data_size(). One
    // added later would lengthen the data region and could turn that entry into a valid one. The
    // file name matters too, since the CopyFileOut test expects a side directory derived from
    // "tree.vyrk".
    const base::FilePath path = Write("tree.vyrk", builder.Build());
    auto archive = std::make_unique<Archive>(path);
    EXPECT_TRUE(archive->Init());
    return archive;
  }

  // Deletes the directory and what the test wrote there when the fixture is destroyed.
  base::ScopedTempDir temp_dir_;
};

// Damaged archives: each is refused by Init with its own log line, and the
// object stays unusable.
TEST_F(VyrkArchiveTest, DamagedHeadersAreRefusedWithTheirLogLine) {
  // A minimal valid header. Cases that damage the size record put it behind the bad field, so the
  // refusal cannot come from the JSON.
  const std::string json = R"({"files":{"a":{"size":1,"offset":"0"}}})";
  const std::string good_header = HeaderRecord(json);
  // The true header length. Passing n + 1 in the size record therefore asks for exactly one byte
  // more than the file holds.
  const uint32_t n = static_cast<uint32_t>(good_header.size());
  // Puts a correct size record in front of a damaged header record, so that Init gets past the
  // first stage and fails in the second.
  auto with_header_record = [](const std::string& record) {
    return SizeRecord(static_cast<uint32_t>(record.size())) + record;
  };
  // The brackets are balanced: 250 arrays inside the outer object make well-formed text 251 levels
  // deep.
  std::string deep(250, '[');
  deep = "{\"files\":" + deep + std::string(250, ']') + "}";

  // A message that ends in a space is compared as a prefix, because the real line goes on with
  // details the table does not spell out. Other messages must match in full.
  struct Case {
    const char* name;
    std::string bytes;
    // "$PATH" stands for the archive's path.
    std::string message;
  };
  // The rows follow the order in which Init reads: size record, N header bytes, header record,
  // JSON. Seven bytes are one short of the two 32-bit fields of a size record. 0xfffffffa + 8
  // would wrap to 2 in 32 bits and make a huge header look tiny. In "JSON length past the record"
  // the payload of 8 holds a 4-byte length and 4 bytes of text, so a length of 5 reaches one byte
  // too far. Damage to a record is logged with the path, damage to the JSON without it.
  const Case cases[] = {
      {"empty file", "",
       "Failed to read header size from $PATH: unexpected end of file"},
      {"seven bytes", std::string(7, '\x04'),
       "Failed to read header size from $PATH: unexpected end of file"},
      {"size record payload 0", EncodeUInt32(0) + EncodeUInt32(n) + good_header,
       "Failed to parse header size from $PATH"},
      {"size record payload 8", EncodeUInt32(8) + EncodeUInt32(n) + good_header,
       "Failed to parse header size from $PATH"},
      {"size record payload 0xffffffff",
       EncodeUInt32(0xffffffff) + EncodeUInt32(n) + good_header,
       "Failed to parse header size from $PATH"},
      {"N past the end", SizeRecord(n + 1) + good_header,
       "Failed to read header from $PATH: header of "},
      {"N of 4 GiB", SizeRecord(0xffffffff) + good_header,
       "Failed to read header from $PATH: header of "},
      {"N + 8 overflows", SizeRecord(0xfffffffa) + good_header,
       "Failed to read header from $PATH: header of "},
      {"N of 0", SizeRecord(0) + good_header,
       "Failed to parse header from $PATH"},
      {"header record payload larger than N",
       with_header_record(EncodeUInt32(100) + EncodeUInt32(1) + "x   "),
       "Failed to parse header from $PATH"},
      {"header record misaligned",
       with_header_record(EncodeUInt32(5) + std::string(8, '\0')),
       "Failed to parse header from $PATH"},
      {"negative JSON length",
       with_header_record(EncodeUInt32(8) + EncodeUInt32(0xffffffff) + "{}  "),
       "Failed to parse header from $PATH"},
      {"JSON length past the record",
       with_header_record(EncodeUInt32(8) + EncodeUInt32(5) + "{}  "),
       "Failed to parse header from $PATH"},
      {"JSON array", FrameArchive("[]", ""), "Failed to parse header"},
      {"JSON string", FrameArchive("\"files\"", ""), "Failed to parse header"},
      {"truncated JSON", FrameArchive("{\"files\":{", ""),
       "Failed to parse header"},
      {"trailing comma", FrameArchive("{\"files\":{},}", ""),
       "Failed to parse header"},
      {"nested too deep", FrameArchive(deep, ""), "Failed to parse header"},
      // Records that lookups never read are still checked.
      {"bad escape in an integrity record",
       FrameArchive(R"({"files":{"a":{"size":1,"offset":"0",)"
                    R"("integrity":{"hash":"\q"}}}})",
                    "x"),
       "Failed to parse header"},
      {"unknown key nested too deep",
       FrameArchive("{\"files\":{},\"extra\":" + std::string(250, '[') +
                        std::string(250, ']') + "}",
                    ""),
       "Failed to parse header"},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file is rewritten for each row; the Archive from the row before is already
    // destroyed by then.
    const base::FilePath path = Write("damaged.vyrk", c.bytes);
    std::string expected = c.message;
    // Rows without "$PATH" pass through unchanged.
    base::ReplaceFirstSubstringAfterOffset(&expected, 0, "$PATH", path.value());
    Archive archive(path);
    // Capturing starts right before Init, so the count below covers that call alone.
    ScopedLogCapture capture;
    EXPECT_FALSE(archive.Init());
    const std::vector<ScopedLogCapture::Message> messages = capture.Take();
    // This has to be an ASSERT, since messages[0] is read next and would be out of bounds for an
    // empty vector.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].severity, logging::LOGGING_ERROR);
    if (base::EndsWith(expected, " ")) {
      EXPECT_TRUE(base::StartsWith(messages[0].text, expected))
          << messages[0].text;
    } else {
      EXPECT_EQ(messages[0].text, expected);
    }

    // After a failed Init every lookup has to report failure, even for "", which names the root
    // directory in an archive that did load.
    Archive::FileInfo info;
    Archive::Stats stats;
    std::vector<base::FilePath> names;
    base::FilePath out;
    EXPECT_FALSE(archive.GetFileInfo(base::FilePath("a"), &info));
    EXPECT_FALSE(archive.Stat(base::FilePath(""), &stats));
    EXPECT_FALSE(archive.Readdir(base::FilePath(""), &names));
    EXPECT_FALSE(archive.Realpath(base::FilePath("a"), &out));
    EXPECT_FALSE(archive.CopyFileOut(base::FilePath("a"), &out));
  }
}

TEST_F(VyrkArchiveTest, HeaderMayUseTheRelaxedJsonSyntax) {
  // Besides the two comment styles, the key mixes raw and escaped characters. The byte 0x01 and
  // the newline stand unescaped in the JSON text, while \v and \x41 reach the reader as escapes
  // and must decode to a vertical tab and "A".
  const std::string json =
      "{ // line comment\n"
      "  \"files\": { /* block */ \"a\x01\nb\\v\\x41\": "
      "{\"size\": 2, \"offset\": \"0\"} } }";
  Archive archive(Write("relaxed.vyrk", FrameArchive(json, "ok")));
  ASSERT_TRUE(archive.Init());
  Archive::FileInfo info;
  ASSERT_TRUE(archive.GetFileInfo(base::FilePath("a\x01\nb\vA"), &info));
  EXPECT_EQ(ReadAt(archive.GetUnsafeFD(), info.offset, info.size), "ok");
}

// Entries whose names are the keys of a node, or the keys the reader does
// not keep (integrity records, unknown keys), are ordinary entries; nodes
// that carry such keys read as if they were not there.
TEST_F(VyrkArchiveTest, EntriesNamedLikeHeaderKeys) {
  // A node with the given keys and the extra ones a reader skips.
  auto node = [](const std::string& keys) {
    // The skipped keys carry values that look like real node fields. If the reader walked into
    // "mtime" and did not drop it whole, the nested "files" would give a file node a child "x",
    // and "size":9 could be taken for a size.
    return "{" + keys +
           R"(,"integrity":{"algorithm":"SHA256","hash":"00",)"
           R"("blockSize":4,"blocks":["00"]},)"
           R"("mtime":{"files":{"x":{"size":9}}}})";
  };
  // In the "files" part the word changes roles at each level: the root's key, then an entry of
  // that name, then that entry's own key, then an empty directory again called "files". The packed
  // data "abbccc" is split by offset and size into "a" at 0, "bb" at 1 and "ccc" at 3.
  const std::string json =
      R"({"note":"made by hand","files":{)"
      R"("integrity":)" +
      node(R"("size":1,"offset":"0")") + "," + R"("size":)" +
      node(R"("size":2,"offset":"1","executable":true)") + "," +
      R"("files":{"files":{"integrity":)" + node(R"("size":3,"offset":"3")") +
      R"(,"files":{"files":{}}}},"link":)" +
      node(R"("link":"files/integrity")") + R"(,"mtime":{"files":{"blocks":)" +
      node(R"("size":1,"unpacked":true)") + "}}}}";
  Archive archive(Write("names.vyrk", FrameArchive(json, "abbccc")));
  ASSERT_TRUE(archive.Init());

  // A null contents pointer means GetFileInfo must fail, which is different from "", a packed file
  // with no bytes.
  struct Case {
    const char* path;
    const char* contents;  // Null: no packed file there.
    bool executable = false;
  };
  const Case files[] = {
      {"integrity", "a"},
      {"size", "bb", true},
      {"files/integrity", "ccc"},
      {"link", "ccc"},
      {"files", nullptr},
      {"files/files", nullptr},
      // The "files" of an unknown key of a file node are not its children.
      {"integrity/x", nullptr},
  };
  for (const Case& c : files) {
    SCOPED_TRACE(c.path);
    Archive::FileInfo info;
    // An ASSERT, because info would not be filled in for the reads that follow if the lookup
    // failed.
    ASSERT_EQ(archive.GetFileInfo(base::FilePath(c.path), &info),
              c.contents != nullptr);
    if (c.contents) {
      EXPECT_EQ(ReadAt(archive.GetUnsafeFD(), info.offset, info.size),
                c.contents);
      EXPECT_EQ(info.executable, c.executable);
      // The node does have an "integrity" record in the header, so this shows that the reader
      // drops it.
      EXPECT_FALSE(info.integrity);
    }
  }
  Archive::FileInfo info;
  // Checked apart from the table because an unpacked file has no bytes in the archive to compare.
  // Its node has no "offset" either, which must not make the lookup fail.
  ASSERT_TRUE(archive.GetFileInfo(base::FilePath("mtime/blocks"), &info));
  EXPECT_TRUE(info.unpacked);
  EXPECT_EQ(info.size, 1u);

  using Type = Archive::FileType;
  const std::pair<const char*, Type> types[] = {
      {"integrity", Type::kFile},        {"files", Type::kDirectory},
      {"files/files", Type::kDirectory}, {"link", Type::kLink},
      {"mtime", Type::kDirectory},
  };
  // Stat is called without asking to follow links, so "link" reports itself and not the file it
  // leads to.
  for (const auto& [path, type] : types) {
    SCOPED_TRACE(path);
    Archive::Stats stats;
    ASSERT_TRUE(archive.Stat(base::FilePath(path), &stats));
    EXPECT_EQ(stats.type, type);
  }

  std::vector<base::FilePath> names;
  ASSERT_TRUE(archive.Readdir(base::FilePath(""), &names));
  // Names come back sorted, although the header lists "integrity" and "size" first. "note" is a
  // key of the root node and not an entry, so it does not appear.
  EXPECT_EQ(Names(names), (std::vector<std::string>{"files", "integrity",
                                                    "link", "mtime", "size"}));
  // Emptied before reuse, so the next comparison holds whether Readdir appends or replaces.
  names.clear();
  ASSERT_TRUE(archive.Readdir(base::FilePath("files"), &names));
  EXPECT_EQ(Names(names), (std::vector<std::string>{"files", "integrity"}));
  names.clear();
  ASSERT_TRUE(archive.Readdir(base::FilePath("mtime"), &names));
  EXPECT_EQ(Names(names), (std::vector<std::string>{"blocks"}));
}

TEST_F(VyrkArchiveTest, FilesThatCannotBeReadAsArchives) {
  {
    // A missing file is the common "no archive here" case: no log line.
    Archive archive(temp_dir_.GetPath().Append("missing.vyrk"));
    // Before Init has opened anything there is no descriptor to hand out.
    EXPECT_EQ(archive.GetUnsafeFD(), -1);
    ScopedLogCapture capture;
    EXPECT_FALSE(archive.Init());
    EXPECT_TRUE(capture.Take().empty());
  }
  {
    const base::FilePath dir = temp_dir_.GetPath().Append("dir.vyrk");
    ASSERT_TRUE(base::CreateDirectory(dir));
    Archive archive(dir);
    ScopedLogCapture capture;
    // On Linux a directory can be opened for reading but not read, so the failure surfaces at the
    // first read and is logged as a header size problem, not as a failed open.
    EXPECT_FALSE(archive.Init());
    const auto messages = capture.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(base::StartsWith(
        messages[0].text, "Failed to read header size from " + dir.value()))
        << messages[0].text;
  }
  {
    // Opening a FIFO for reading would wait for a writer forever.
    const base::FilePath fifo = temp_dir_.GetPath().Append("fifo.vyrk");
    ASSERT_EQ(mkfifo(fifo.value().c_str(), 0600), 0);
    Archive archive(fifo);
    ScopedLogCapture capture;
    // That the call returns at all is the main point here; a blocking open would hang the test.
    EXPECT_FALSE(archive.Init());
  }
  {
    // Any failure to open other than a missing file is worth a warning.
    const base::FilePath below_file = Write("plain", "x").Append("app.vyrk");
    Archive archive(below_file);
    ScopedLogCapture capture;
    EXPECT_FALSE(archive.Init());
    const auto messages = capture.Take();
    ASSERT_EQ(messages.size(), 1u);
    // Failing to open is logged as a warning, while a file that opens but holds a damaged header
    // is logged as an error.
    EXPECT_EQ(messages[0].severity, logging::LOGGING_WARNING);
    EXPECT_EQ(messages[0].text,
              "Opening " + below_file.value() + ": FILE_ERROR_NOT_A_DIRECTORY");
  }
  // Root may read files regardless of their permission bits, so the chmod below would not block
  // the open and the case would fail.
  if (geteuid() != 0) {
    const base::FilePath locked =
        Write("locked.vyrk", ArchiveBuilder().AddFile("a", "x").Build());
    // The archive itself is valid, which leaves the permission bits as the sole reason for Init to
    // fail. The file can still be deleted afterwards, since that depends on the directory's
    // permissions.
    ASSERT_EQ(chmod(locked.value().c_str(), 0), 0);
    Archive archive(locked);
    ScopedLogCapture capture;
    EXPECT_FALSE(archive.Init());
    const auto messages = capture.Take();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].severity, logging::LOGGING_WARNING);
    EXPECT_EQ(messages[0].text,
              "Opening " + locked.value() + ": FILE_ERROR_ACCESS_DENIED");
  }
}

// No fixture and nothing on disk: the child of a death test may be a fresh
// run of the test that never gets to clean up.
TEST(VyrkArchiveDeathTest, InitTwiceIsAProgrammingError) {
  // In this style the child process runs the test binary again from the start instead of
  // continuing from a fork, which matters when threads may already exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The archive lives in a memfd and is opened by its /proc/self/fd path, which gives a new file
  // description starting at offset 0 even though write left the first one at its end. The first
  // Init sits in a CHECK: if it failed, the child would die with another message and the test
  // would not pass by accident. The second call is expected to end the process with the given text
  // on stderr.
  EXPECT_DEATH(
      {
        const std::string bytes = ArchiveBuilder().AddFile("a", "x").Build();
        const int fd = memfd_create("archive", 0);
        CHECK_EQ(write(fd, bytes.data(), bytes.size()),
                 static_cast<ssize_t>(bytes.size()));
        Archive archive(base::FilePath("/proc/self/fd/" + std::to_string(fd)));
        CHECK(archive.Init());
        archive.Init();
      },
      "initialised twice");
}

TEST_F(VyrkArchiveTest, GetFileInfo) {
  std::unique_ptr<Archive> archive = OpenTree();
  // The default for contents is "", so for rows that are found it means an empty packed file; rows
  // that are not found never look at it.
  struct Case {
    const char* path;
    bool found;
    std::string contents = "";  // For packed files.
    bool executable = false;
  };
  // A chain such as "nested/up/sub/empty" resolves step by step: "nested/up" leads to "link-dir",
  // that to "dir", and the remaining "sub/empty" is looked up there. "." and ".." are not
  // interpreted, so "dir/../a.txt" is missing although "a.txt" exists. In "bad/max-offset" adding
  // the size 1 to 2^64 - 1 wraps to 0, so a plain comparison of the sum with the file's end would
  // let it through.
  const Case cases[] = {
      {"a.txt", true, "hello"},
      {"b.js", true, "root bee"},
      {"dir/b.js", true, "bee", true},
      {"dir/sub/empty", true, ""},
      // Links are followed, also through directories and to other links.
      {"link-file", true, "bee", true},
      {"link-link", true, "bee", true},
      {"link-dir/b.js", true, "bee", true},
      {"link-dir/sub/empty", true, ""},
      {"nested/up/sub/empty", true, ""},
      {"link-root/a.txt", true, "hello"},
      {"dangling", false},
      // Empty components are skipped, they do not restart at the root.
      {"dir//b.js", true, "bee", true},
      {"/a.txt", true, "hello"},
      {"a.txt/", false},
      {"dir/./b.js", false},
      {"dir/../a.txt", false},
      {"dots/..", false},
      {"", false},
      {"dir", false},
      {"missing", false},
      {"a.txt/x", false},
      // Link cycles end as missing entries.
      {"loop/a", false},
      {"self", false},
      {"self/x", false},
      // Malformed entries fail on their own.
      {"bad/negative", false},
      {"bad/negative-unpacked", false},
      {"bad/huge", false},
      {"bad/fraction", false},
      {"bad/no-size", false},
      {"bad/no-offset", false},
      {"bad/number-offset", false},
      {"bad/text-offset", false},
      {"bad/max-offset", false},
      {"bad/past-end", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Archive::FileInfo info;
    ASSERT_EQ(archive->GetFileInfo(base::FilePath(c.path), &info), c.found);
    if (!c.found)
      continue;
    EXPECT_FALSE(info.unpacked);
    EXPECT_EQ(info.executable, c.executable);
    EXPECT_EQ(info.size, c.contents.size());
    EXPECT_FALSE(info.integrity);
    // Offsets in the header count from the start of the data region, but info.offset is used
    // directly on the archive's descriptor, so it must already include the space the header takes
    // up.
    EXPECT_EQ(ReadAt(archive->GetUnsafeFD(), info.offset, info.size),
              c.contents);
  }

  // Unpacked entries report neither an offset nor the executable flag.
  Archive::FileInfo info;
  // OpenTree adds this file as executable, so the false below shows that the flag is left out and
  // not merely unset in the header.
  ASSERT_TRUE(archive->GetFileInfo(base::FilePath("native.node"), &info));
  EXPECT_TRUE(info.unpacked);
  EXPECT_FALSE(info.executable);
  EXPECT_EQ(info.size, 10u);
  EXPECT_EQ(info.offset, 0u);
}

// As lstat and stat: links on the way are followed either way, a link in
// the last component only when asked (or when a "/" follows it).
TEST_F(VyrkArchiveTest, StatFollowsTheFinalLinkWhenAsked) {
  std::unique_ptr<Archive> archive = OpenTree();
  using Type = Archive::FileType;
  // The zero default for size is a real expectation: directories and links must report size 0, so
  // a link does not report the length of its target string.
  struct Found {
    bool found;
    Type type = Type::kFile;
    uint32_t size = 0;
  };
  struct Case {
    const char* path;
    Found link;      // Final link not followed.
    Found followed;  // Final link followed.
  };
  const Found kMissing{false};
  const Found kDirectory{true, Type::kDirectory};
  const Found kLinkItself{true, Type::kLink};
  // A trailing "/" makes the last component count as one on the way, so "link-dir/" is the
  // directory in both columns while "link-dir" is a link in the first. After a file, or a link to
  // one, the slash makes the path missing. Malformed nodes are missing to Stat as well, just as
  // they are to GetFileInfo.
  const Case cases[] = {
      {"", kDirectory, kDirectory},
      {"/", kDirectory, kDirectory},
      {"dir", kDirectory, kDirectory},
      {"dir/", kDirectory, kDirectory},
      {"link-dir/sub/", kDirectory, kDirectory},
      {"a.txt", {true, Type::kFile, 5}, {true, Type::kFile, 5}},
      {"native.node", {true, Type::kFile, 10}, {true, Type::kFile, 10}},
      {"link-file", kLinkItself, {true, Type::kFile, 3}},
      {"link-link", kLinkItself, {true, Type::kFile, 3}},
      {"link-dir", kLinkItself, kDirectory},
      {"link-dir/", kDirectory, kDirectory},
      {"link-root", kLinkItself, kDirectory},
      {"nested/up/sub", kDirectory, kDirectory},
      {"nested/up/b.js", {true, Type::kFile, 3}, {true, Type::kFile, 3}},
      {"nested/native", kLinkItself, {true, Type::kFile, 10}},
      // Dangling and looping links are links whose target is missing.
      {"dangling", kLinkItself, kMissing},
      {"dangling/", kMissing, kMissing},
      {"loop/a", kLinkItself, kMissing},
      {"self", kLinkItself, kMissing},
      {"loop/a/x", kMissing, kMissing},
      {"a.txt/", kMissing, kMissing},
      {"link-file/", kMissing, kMissing},
      {"bad/negative", kMissing, kMissing},
      {"bad/past-end", kMissing, kMissing},
      {"missing", kMissing, kMissing},
  };
  for (const Case& c : cases) {
    for (const bool follow : {false, true}) {
      // The suffix tells apart the two runs of the same path in a failure message.
      SCOPED_TRACE(std::string(c.path) + (follow ? " followed" : ""));
      const Found& expected = follow ? c.followed : c.link;
      Archive::Stats stats;
      ASSERT_EQ(archive->Stat(base::FilePath(c.path), &stats, follow),
                expected.found);
      if (!expected.found)
        continue;
      EXPECT_EQ(stats.type, expected.type);
      EXPECT_EQ(stats.size, expected.size);
      // File offsets are not compared because they depend on how long the built header is. For
      // other types the field has to stay 0.
      if (expected.type != Type::kFile) {
        EXPECT_EQ(stats.offset, 0u);
      }
    }
  }
  // Without the argument, the link itself.
  Archive::Stats stats;
  ASSERT_TRUE(archive->Stat(base::FilePath("link-dir"), &stats));
  EXPECT_EQ(stats.type, Type::kLink);
}

TEST_F(VyrkArchiveTest, ReaddirRealpathAndReadlink) {
  std::unique_ptr<Archive> archive = OpenTree();
  std::vector<base::FilePath> names;
  ASSERT_TRUE(archive->Readdir(base::FilePath(""), &names));
  // Links that lead nowhere, such as "dangling" and "self", are still listed, because a listing
  // reports entries and does not resolve them.
  EXPECT_EQ(Names(names),
            (std::vector<std::string>{"a.txt", "b.js", "bad", "dangling", "dir",
                                      "dots", "link-dir", "link-file",
                                      "link-link", "link-root", "loop",
                                      "native.node", "nested", "self"}));
  names.clear();
  ASSERT_TRUE(archive->Readdir(base::FilePath("nested/up"), &names));
  // "nested/up" is resolved through "link-dir" to "dir" before listing. The unpacked "u.node"
  // appears next to the packed entries.
  EXPECT_EQ(Names(names), (std::vector<std::string>{"b.js", "sub", "u.node"}));
  names.clear();
  // ".." is no entry.
  ASSERT_TRUE(archive->Readdir(base::FilePath("dots"), &names));
  EXPECT_TRUE(names.empty());
  // Readdir follows links, so a link loop and a dangling link fail just like a file or a missing
  // path.
  EXPECT_FALSE(archive->Readdir(base::FilePath("a.txt"), &names));
  EXPECT_FALSE(archive->Readdir(base::FilePath("self"), &names));
  EXPECT_FALSE(archive->Readdir(base::FilePath("dangling"), &names));
  EXPECT_FALSE(archive->Readdir(base::FilePath("missing"), &names));
  // The vector was empty before the four failed calls, so this shows that a failure adds no names.
  EXPECT_TRUE(names.empty());

  // Null and "" differ here: "" as realpath is a successful answer, the root, and "" as link is
  // the stored target of "link-root".
  struct Case {
    const char* path;
    const char* realpath;  // Null: not found.
    const char* link;      // Null: no link there.
  };
  // Readlink takes one step and returns the stored target, Realpath goes to the end of the chain:
  // for "link-link" they give "link-file" and "dir/b.js". Realpath needs the final entry to exist,
  // so "dangling" has a link target but no real path. With a trailing "/" the link is already
  // followed, and Readlink finds a directory instead of a link.
  const Case cases[] = {
      {"link-file", "dir/b.js", "dir/b.js"},
      {"link-link", "dir/b.js", "link-file"},
      {"link-dir", "dir", "dir"},
      {"link-dir/b.js", "dir/b.js", nullptr},
      {"link-dir/", "dir", nullptr},
      {"link-dir/sub/", "dir/sub", nullptr},
      {"nested/up", "dir", "link-dir"},
      {"nested/up/sub/empty", "dir/sub/empty", nullptr},
      {"link-root", "", ""},
      {"link-root/link-dir/b.js", "dir/b.js", nullptr},
      {"dir//b.js", "dir/b.js", nullptr},
      {"/a.txt", "a.txt", nullptr},
      {"a.txt", "a.txt", nullptr},
      {"", "", nullptr},
      {"dangling", nullptr, "dir/missing"},
      {"self", nullptr, "self"},
      {"loop/a", nullptr, "loop/b"},
      {"a.txt/", nullptr, nullptr},
      {"dir/../a.txt", nullptr, nullptr},
      {"missing", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Declared inside the loop so that no result carries over from the row before.
    base::FilePath out;
    ASSERT_EQ(archive->Realpath(base::FilePath(c.path), &out),
              c.realpath != nullptr);
    if (c.realpath) {
      EXPECT_EQ(out.value(), c.realpath);
    }
    base::FilePath target;
    ASSERT_EQ(archive->Readlink(base::FilePath(c.path), &target),
              c.link != nullptr);
    if (c.link) {
      EXPECT_EQ(target.value(), c.link);
    }
  }
}

// Header names that are not one path component, and links whose target
// could leave the archive, are no entries: not listed, and not found by
// any lookup, so that listings and lookups agree and a caller's join of a
// listed name stays inside the directory it listed.
TEST_F(VyrkArchiveTest, NamesAndLinksThatLeaveTheTreeAreNoEntries) {
  const std::string json =
      R"({"files":{"a.txt":{"size":2,"offset":"0"},"h":{"files":{)"
      R"("ok":{"size":2,"offset":"0"},)"
      R"("..":{"size":2,"offset":"0"},)"
      R"(".":{"files":{}},)"
      R"("":{"size":2,"offset":"0"},)"
      R"("a/b":{"size":2,"offset":"0"},)"
      R"("../../escape.txt":{"size":2,"offset":"0"},)"
      R"("cut\u0000.txt":{"size":2,"offset":"0"},)"
      R"("number":7,)"
      R"("out":{"link":"../outside/x"},)"
      R"("out-deep":{"link":"h/../../x"},)"
      R"("dotted":{"link":"./a.txt"},)"
      R"("dot-dot-inside":{"link":"h/../a.txt"},)"
      R"("not-a-string":{"link":5},)"
      R"("nul-link":{"link":"a.txt\u0000x"},)"
      R"("via-out":{"link":"h/out/x"},)"
      R"("to-root":{"link":"/a.txt"})"
      R"(}}}})";
  Archive archive(Write("hostile.vyrk", FrameArchive(json, "ok")));
  ASSERT_TRUE(archive.Init());

  std::vector<base::FilePath> names;
  ASSERT_TRUE(archive.Readdir(base::FilePath("h"), &names));
  // A link into an entry that is none is an ordinary dangling link.
  EXPECT_EQ(Names(names),
            (std::vector<std::string>{"ok", "to-root", "via-out"}));

  const std::string no_entries[] = {
      "h/..",       "h/.",         "h/a/b",          "h/../../escape.txt",
      "h/number",   "h/out",       "h/out-deep",     "h/dotted",
      "h/dot-dot-inside",          "h/not-a-string", "h/nul-link",
      "h/out/x",    "h/via-out",   std::string("h/cut\0.txt", 11),
      "h/cut"};
  // Each path goes through every kind of lookup, because an entry hidden from one but reachable by
  // another would break the agreement between listings and lookups.
  for (const std::string& path : no_entries) {
    SCOPED_TRACE(path);
    for (const bool follow : {false, true}) {
      Archive::Stats stats;
      // "h/via-out" is the one exception: unfollowed it is a real link, followed it is missing
      // like the others.
      if (path == "h/via-out" && !follow) {
        ASSERT_TRUE(archive.Stat(base::FilePath(path), &stats, follow));
        EXPECT_EQ(stats.type, Archive::FileType::kLink);
        continue;
      }
      EXPECT_FALSE(archive.Stat(base::FilePath(path), &stats, follow));
    }
    Archive::FileInfo info;
    base::FilePath out;
    std::vector<base::FilePath> listing;
    EXPECT_FALSE(archive.GetFileInfo(base::FilePath(path), &info));
    EXPECT_FALSE(archive.Realpath(base::FilePath(path), &out));
    EXPECT_FALSE(archive.Readdir(base::FilePath(path), &listing));
    EXPECT_FALSE(archive.CopyFileOut(base::FilePath(path), &out));
    // Reading the target does not need it to exist, so Readlink still succeeds for the dangling
    // "h/via-out" and fails for the rest.
    EXPECT_EQ(archive.Readlink(base::FilePath(path), &out),
              path == "h/via-out");
  }
  // "h/" is the directory, never the entry named "".
  Archive::Stats stats;
  ASSERT_TRUE(archive.Stat(base::FilePath("h/"), &stats));
  EXPECT_EQ(stats.type, Archive::FileType::kDirectory);
  Archive::FileInfo info;
  EXPECT_FALSE(archive.GetFileInfo(base::FilePath("h/"), &info));
  // A leading "/" in a target is the root.
  base::FilePath out;
  ASSERT_TRUE(archive.Realpath(base::FilePath("h/to-root"), &out));
  EXPECT_EQ(out.value(), "a.txt");
  // A good entry stays readable beside the refused ones, so a bad name costs that entry and not
  // its directory.
  ASSERT_TRUE(archive.GetFileInfo(base::FilePath("h/ok"), &info));
  EXPECT_EQ(ReadAt(archive.GetUnsafeFD(), info.offset, info.size), "ok");
}

TEST_F(VyrkArchiveTest, CopyFileOut) {
  std::unique_ptr<Archive> archive = OpenTree();

  base::FilePath exe;
  ASSERT_TRUE(archive->CopyFileOut(base::FilePath("dir/b.js"), &exe));
  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(exe, &contents));
  EXPECT_EQ(contents, "bee");
  int mode = 0;
  ASSERT_TRUE(base::GetPosixFilePermissions(exe, &mode));
  // The executable flag of the entry decides the mode of the copy, and the value is compared
  // exactly.
  EXPECT_EQ(mode, 0755);
  base::FilePath again;
  ASSERT_TRUE(archive->CopyFileOut(base::FilePath("dir/b.js"), &again));
  // A second request for the same entry has to return the copy already made, not a new file.
  EXPECT_EQ(again, exe);

  base::FilePath plain;
  ASSERT_TRUE(archive->CopyFileOut(base::FilePath("a.txt"), &plain));
  EXPECT_NE(plain, exe);
  ASSERT_TRUE(base::GetPosixFilePermissions(plain, &mode));
  // For a plain file just the absence of execute bits is checked, since the test does not fix the
  // read and write bits.
  EXPECT_EQ(mode & 0111, 0);
  ASSERT_TRUE(base::ReadFileToString(plain, &contents));
  EXPECT_EQ(contents, "hello");

  base::FilePath empty;
  // An entry without bytes must still yield a file that exists and can be read.
  ASSERT_TRUE(archive->CopyFileOut(base::FilePath("dir/sub/empty"), &empty));
  ASSERT_TRUE(base::ReadFileToString(empty, &contents));
  EXPECT_EQ(contents, "");

  // Unpacked files are named in the side directory, existing or not.
  const base::FilePath side = temp_dir_.GetPath().Append("tree.vyrk.unpacked");
  base::FilePath out;
  ASSERT_TRUE(archive->CopyFileOut(base::FilePath("native.node"), &out));
  EXPECT_EQ(out, side.Append("native.node"));
  ASSERT_TRUE(archive->CopyFileOut(base::FilePath("dir//u.node"), &out));
  EXPECT_EQ(out, side.Append("dir/u.node"));
  // Reached through links: the side file of the entry the links lead to.
  ASSERT_TRUE(archive->CopyFileOut(base::FilePath("nested/up/u.node"), &out));
  EXPECT_EQ(out, side.Append("dir/u.node"));
  ASSERT_TRUE(archive->CopyFileOut(base::FilePath("nested/native"), &out));
  EXPECT_EQ(out, side.Append("native.node"));

  // Still holds the path from the last success, so it has to be emptied for the check after the
  // failed calls to show that they leave it alone.
  out.clear();
  EXPECT_FALSE(archive->CopyFileOut(base::FilePath("dir"), &out));
  EXPECT_FALSE(archive->CopyFileOut(base::FilePath("bad/past-end"), &out));
  EXPECT_FALSE(archive->CopyFileOut(base::FilePath("dots/.."), &out));
  EXPECT_FALSE(archive->CopyFileOut(base::FilePath("missing"), &out));
  EXPECT_TRUE(out.empty());

  // The copies live as long as the archive object.
  archive.reset();
  // exe and plain are the test's own path strings, so they can still be used after the Archive
  // that owned the files is gone.
  EXPECT_FALSE(base::PathExists(exe));
  EXPECT_FALSE(base::PathExists(plain));
}

TEST_F(VyrkArchiveTest, TemporaryFileCopiesOnlyBytesThatExist) {
  const base::FilePath source = Write("source", "0123456789");
  base::File file(source, base::File::FLAG_OPEN | base::File::FLAG_READ);
  ASSERT_TRUE(file.IsValid());

  base::FilePath copied;
  {
    // The inner block ends the object's life before the check that its file has been removed.
    ScopedTemporaryFile temp;
    EXPECT_TRUE(temp.path().empty());
    ASSERT_TRUE(temp.InitFromFile(&file, ".js", 2, 5, std::nullopt));
    // Kept outside the block, because the path can no longer be asked for once temp is destroyed.
    copied = temp.path();
    std::string contents;
    ASSERT_TRUE(base::ReadFileToString(copied, &contents));
    // Offset 2 and size 5 select the bytes at positions 2 to 6.
    EXPECT_EQ(contents, "23456");
    // Refilling a longer copy leaves none of the old tail behind.
    ASSERT_TRUE(temp.InitFromFile(&file, ".js", 8, 2, std::nullopt));
    // The second fill reuses the file it already has. Writing "89" over "23456" without cutting
    // the file to length would leave "89456".
    EXPECT_EQ(temp.path(), copied);
    ASSERT_TRUE(base::ReadFileToString(copied, &contents));
    EXPECT_EQ(contents, "89");

    // The source has 10 bytes. 8 + 3 ends at 11, one too far; an offset of 11 is refused even for
    // size 0 because it starts beyond the end; and 2^64 - 1 plus 2 wraps to 1, so the range has to
    // be checked without trusting the sum.
    EXPECT_FALSE(temp.InitFromFile(&file, "", 8, 3, std::nullopt));
    EXPECT_FALSE(temp.InitFromFile(&file, "", 11, 0, std::nullopt));
    EXPECT_FALSE(temp.InitFromFile(&file, "", 0, 0xffffffffu, std::nullopt));
    EXPECT_FALSE(temp.InitFromFile(&file, "", ~uint64_t{0}, 2, std::nullopt));
  }
  EXPECT_FALSE(base::PathExists(copied));

  ScopedTemporaryFile temp;
  base::File closed;
  // A File that was never opened must be refused, and the object must not be left with a path.
  EXPECT_FALSE(temp.InitFromFile(&closed, "", 0, 1, std::nullopt));
  EXPECT_TRUE(temp.path().empty());
}

}  // namespace
}  // namespace kestrune::vyrk
