/*
 * Drives the archive binding from script, against a small archive written to a temporary directory
 * for each test. The fixture builds the archive, starts a Node environment on the test's isolate
 * and leaves the binding and one open reader on the global object. The tests then evaluate
 * snippets and compare the result as text, so a boolean arrives as "false" and a thrown error as
 * "<exception: ...>". Rows added to the tables have to expect that form.
 */
#include <optional>
#include <string>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gin/test_support/v8_test.h"
#include "gtest/gtest.h"
#include "shell/common/test_support/node_test_environment.h"
#include "shell/common/vyrk/test_support/archive_builder.h"

namespace kestrune {
namespace {

class VyrkBindingTest : public gin::V8Test {
 protected:
  // The order matters: the isolate must exist before the Node environment is built on it, and the
  // archive must be on disk before the script constructs its reader.
  void SetUp() override {
    gin::V8Test::SetUp();
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    archive_path_ = temp_dir_.GetPath().Append("test.vyrk");
    vyrk::test::ArchiveBuilder builder;
    // The tests rely on these entries: "hello" gives size 5, the text of dir/b.js gives 19, and
    // the listing of the root is expected in the order of insertion.
    builder.AddFile("a.txt", "hello")
        .AddFile("dir/b.js", "module.exports = 1;")
        .AddFile("empty.txt", "")
        .AddLink("link", "dir/b.js");
    ASSERT_TRUE(builder.WriteTo(archive_path_));
    node_env_.emplace(isolate(), loop(), platform());
    // The trailing 'bound' is reached only if the lines before it did not throw; otherwise the
    // exception's text fails the comparison and shows up in the message.
    ASSERT_EQ(Run("globalThis.vyrk = process._linkedBinding("
                  "  'kestrune_common_vyrk');"
                  "globalThis.archive = new vyrk.Archive(" +
                  Quoted(archive_path_.value()) +
                  ");"
                  "'bound'"),
              "bound");
  }

  // The environment uses the isolate, so it goes before the base class tears that down. It also
  // runs after a failed SetUp, when the optional may still be empty and reset() does nothing.
  void TearDown() override {
    node_env_.reset();
    gin::V8Test::TearDown();
  }

  // Nothing is escaped, so the string must not contain a quote, a backslash or a line break.
  static std::string Quoted(const std::string& s) { return "'" + s + "'"; }

  std::string Run(const std::string& source) { return node_env_->Run(source); }

  base::ScopedTempDir temp_dir_;
  base::FilePath archive_path_;
  // Optional because it can be built only once SetUp has an isolate.
  std::optional<test::TestNodeEnvironment> node_env_;
};

// The constructor checks the call form first, then the path, then opens the archive, so the call
// without new fails before its path is looked at.
TEST_F(VyrkBindingTest, ConstructorFailures) {
  struct {
    const char* source;
    const char* expected;
  } cases[] = {
      {"new vyrk.Archive(42)",
       "<exception: Error: failed to convert path to V8>"},
      {"new vyrk.Archive()",
       "<exception: Error: failed to convert path to V8>"},
      {"new vyrk.Archive('/nonexistent/dir/x.vyrk')",
       "<exception: Error: failed to initialize archive>"},
      {"vyrk.Archive('x.vyrk')",
       "<exception: Error: Requires constructor call>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Run(c.source), c.expected) << c.source;

  // A file that is not an archive is refused the same way.
  base::FilePath damaged = temp_dir_.GetPath().Append("damaged.vyrk");
  // This file exists, unlike the missing path above, so the refusal comes from its contents.
  ASSERT_TRUE(base::WriteFile(damaged, "not an archive at all"));
  EXPECT_EQ(Run("new vyrk.Archive(" + Quoted(damaged.value()) + ")"),
            "<exception: Error: failed to initialize archive>");
}

// In these rows type 1 is a file, 2 a directory and 3 a link. Only the boolean true follows a
// final link: passing 1 still answers 3.
TEST_F(VyrkBindingTest, LookupsAnswerOrFalse) {
  struct {
    const char* source;
    const char* expected;
  } cases[] = {
      // Offsets are absolute positions in the archive file.
      {"const s = archive.stat('a.txt');"
       "[s.size, s.type, s.offset === archive.getFileInfo('a.txt').offset,"
       " s.offset > 8].join()",
       "5,1,true,true"},
      {"archive.stat('dir').type", "2"},
      {"archive.stat('link').type", "3"},
      // A second argument of true follows a final link, as fs.stat does.
      {"const t = archive.stat('link', true); [t.type, t.size].join()",
       "1,19"},
      {"archive.stat('link', 1).type", "3"},
      {"archive.stat('').type", "2"},
      {"archive.stat('missing')", "false"},
      {"archive.stat(7)", "false"},
      // A NUL is refused, not taken as the end of the path.
      {"archive.stat('a.txt\\0x')", "false"},
      {"archive.getFileInfo('a.txt\\0')", "false"},
      {"archive.getFileInfo('a.txt').size + ' ' + "
       "archive.getFileInfo('a.txt').unpacked + ' ' + "
       "('integrity' in archive.getFileInfo('a.txt'))",
       "5 false false"},
      // Links are followed; directories have no file information.
      {"archive.getFileInfo('link').size", "19"},
      {"archive.getFileInfo('dir')", "false"},
      {"archive.readdir('').join()", "a.txt,dir,empty.txt,link"},
      {"archive.readdir('dir').join()", "b.js"},
      {"archive.readdir('a.txt')", "false"},
      {"archive.realpath('link')", "dir/b.js"},
      {"archive.realpath('a.txt')", "a.txt"},
      {"archive.realpath('missing')", "false"},
      {"archive.readlink('link')", "dir/b.js"},
      {"archive.readlink('a.txt')", "false"},
      {"archive.readlink('missing')", "false"},
      {"archive.copyFileOut('missing')", "false"},
      {"archive.getFdAndValidateIntegrityLater() >= 0", "true"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Run(c.source), c.expected) << c.source;
}

TEST_F(VyrkBindingTest, PackedBytesReadableThroughDescriptorAndCopy) {
  // The descriptor and offset together give the entry's bytes.
  EXPECT_EQ(Run("const fs = require('fs');"
                "const info = archive.getFileInfo('dir/b.js');"
                "const buffer = Buffer.alloc(info.size);"
                "fs.readSync(archive.getFdAndValidateIntegrityLater(), buffer,"
                "    0, info.size, info.offset);"
                "buffer.toString()"),
            "module.exports = 1;");
  // copyFileOut answers with a path on the real file system, which plain fs can read.
  EXPECT_EQ(Run("require('fs').readFileSync("
                "    archive.copyFileOut('a.txt'), 'utf8')"),
            "hello");
}

TEST_F(VyrkBindingTest, MethodsRefuseOtherReceivers) {
  // Only the error's class is compared, since the wording is the engine's own.
  EXPECT_NE(Run("archive.stat.call({}, 'a.txt')").find("<exception: TypeError"),
            std::string::npos);
  EXPECT_NE(Run("vyrk.Archive.prototype.readdir.call(1, '')")
                .find("<exception: TypeError"),
            std::string::npos);
}

TEST_F(VyrkBindingTest, SplitPath) {
  const std::string archive = archive_path_.value();
  // The comparison also fixes the order of the record's keys.
  EXPECT_EQ(Run("JSON.stringify(vyrk.splitPath(" +
                Quoted(archive + "/dir/b.js") + "))"),
            R"({"isVyrk":true,"vyrkPath":")" + archive +
                R"(","filePath":"dir/b.js"})");
  // The archive itself lies in the archive, at its root.
  EXPECT_EQ(Run("vyrk.splitPath(" + Quoted(archive) + ").filePath"), "");
  // A plain path still gets a record, whose isVyrk is false; the non-string arguments below get a
  // bare false instead.
  EXPECT_EQ(Run("vyrk.splitPath('/usr/lib/x.js').isVyrk"), "false");
  // Names beyond ASCII come back whole, in both parts.
  EXPECT_EQ(Run("const s = vyrk.splitPath(" + Quoted(archive) +
                " + '/\\u00e9\\u6f22/x\\u{1f600}.js');"
                "[s.vyrkPath === " +
                Quoted(archive) +
                ", s.filePath === '\\u00e9\\u6f22/x\\u{1f600}.js'].join()"),
            "true,true");
  EXPECT_EQ(Run("vyrk.splitPath(null)"), "false");
  EXPECT_EQ(Run("vyrk.splitPath(Buffer.from('a.vyrk/b'))"), "false");
}

}  // namespace
}  // namespace kestrune
