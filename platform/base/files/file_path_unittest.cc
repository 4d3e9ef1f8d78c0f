/*
 * Pins down the lexical behaviour of FilePath, using tables of literal inputs and expected
 * strings. Splitting, extension editing, appending, component listing and parent tests are covered
 * in turn, and nothing here reads or writes a file. The loops put the current row into
 * SCOPED_TRACE, because the shared EXPECT lines could not otherwise tell which row failed. The
 * tests share no state, so they can run in any order.
 */
#include "base/files/file_path.h"

#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

// Expected values are never null: "" means the result must be an empty path.
struct UnaryCase {
  const char* input;
  const char* expected;
};

// The meaning of `arg` depends on the table: a new extension, a suffix to insert or a component to
// append.
struct BinaryCase {
  const char* input;
  const char* arg;
  const char* expected;
};

// Both halves come from the same path object. Trailing separators go first and the split follows,
// so "/aa/bb//" is treated as "/aa/bb" and yields "/aa" and "bb".
TEST(FilePathTest, DirNameAndBaseName) {
  struct Case {
    const char* input;
    const char* dir_name;
    const char* base_name;
  };
  // The two results do not have to join back into the input: "" gives "." and "", and "aa/" gives
  // "." and "aa". "." components inside the directory part stay, as in "a/./b".
  const Case kCases[] = {
      {"", ".", ""},
      {"aa", ".", "aa"},
      {"aa/", ".", "aa"},
      {"aa/bb", "aa", "bb"},
      {"aa/bb/", "aa", "bb"},
      {"aa//bb//", "aa", "bb"},
      {"/aa/bb", "/aa", "bb"},
      {"/aa/bb//", "/aa", "bb"},
      {"/aa/bb/ccc", "/aa/bb", "ccc"},
      {"/aa", "/", "aa"},
      {"/aa/", "/", "aa"},
      {"/", "/", "/"},
      // A leading double separator is kept as an alternate root...
      {"//", "//", "//"},
      {"//aa", "//", "aa"},
      {"//aa/", "//", "aa"},
      {"//aa/bb", "//aa", "bb"},
      // ...but three or more collapse to the plain root.
      {"///", "/", "/"},
      {".", ".", "."},
      {"..", ".", ".."},
      {"a/./b", "a/.", "b"},
      {"0:", ".", "0:"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    FilePath path(c.input);
    // One side is a std::string, so this compares text and not the addresses of the literals.
    EXPECT_EQ(c.dir_name, path.DirName().value());
    EXPECT_EQ(c.base_name, path.BaseName().value());
  }
}

// Checks that the getters and the removers agree on where an extension starts. Apart from the row
// with a trailing separator, the removed part and the rest join back into the input: "foo" +
// ".tar.gz" and "foo.tar" + ".gz" are both "foo.tar.gz".
TEST(FilePathTest, Extensions) {
  struct Case {
    const char* input;
    const char* extension;
    const char* final_extension;
    const char* without_extension;
    const char* without_final_extension;
  };
  // Only the last component counts, so the dot in "/a.b/c" is ignored. "." and ".." are whole
  // names without an extension, while the final dot of "foo." is an extension of its own.
  const Case kCases[] = {
      {"foo.txt", ".txt", ".txt", "foo", "foo"},
      {"/dir/foo.txt", ".txt", ".txt", "/dir/foo", "/dir/foo"},
      {"foo", "", "", "foo", "foo"},
      {"/a.b/c", "", "", "/a.b/c", "/a.b/c"},
      {"foo.", ".", ".", "foo", "foo"},
      {".", "", "", ".", "."},
      {"..", "", "", "..", ".."},
      {"/x/..", "", "", "/x/..", "/x/.."},
      {"foo.bar/", ".bar", ".bar", "foo", "foo"},
      // Compressor suffixes pull in a short preceding extension.
      {"foo.tar.gz", ".tar.gz", ".gz", "foo", "foo.tar"},
      {"foo.tar.GZ", ".tar.GZ", ".GZ", "foo", "foo.tar"},
      {"foo.tar.xz", ".tar.xz", ".xz", "foo", "foo.tar"},
      {"a.b.c.tar.bz2", ".tar.bz2", ".bz2", "a.b.c", "a.b.c.tar"},
      {"foo.longer.gz", ".gz", ".gz", "foo.longer", "foo.longer"},
      {"foo..gz", ".gz", ".gz", "foo.", "foo."},
      {"foo.a.b", ".b", ".b", "foo.a", "foo.a"},
      {"script.user.js", ".user.js", ".js", "script", "script.user"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    FilePath path(c.input);
    EXPECT_EQ(c.extension, path.Extension());
    EXPECT_EQ(c.final_extension, path.FinalExtension());
    EXPECT_EQ(c.without_extension, path.RemoveExtension().value());
    EXPECT_EQ(c.without_final_extension, path.RemoveFinalExtension().value());
  }

  // Matching ignores case, although Extension() returns the letters as they were written, as in
  // ".tar.GZ".
  EXPECT_TRUE(FilePath("a/b.TXT").MatchesExtension(".txt"));
  EXPECT_TRUE(FilePath("a.tar.gz").MatchesExtension(".tar.gz"));
  // The complete double extension takes part in the comparison, so ".gz" alone fails here and
  // needs MatchesFinalExtension().
  EXPECT_FALSE(FilePath("a.tar.gz").MatchesExtension(".gz"));
  EXPECT_TRUE(FilePath("a.tar.gz").MatchesFinalExtension(".gz"));
}

TEST(FilePathTest, ChangingExtensions) {
  // Replacing drops a double extension as a whole: "foo.tar.gz" becomes "foo" and then "foo.zip".
  // A trailing separator is lost too, so "dir/" turns into "dir.txt". Paths with no real base name
  // give an empty result.
  const BinaryCase kReplace[] = {
      {"foo.txt", "dat", "foo.dat"},
      {"foo.txt", ".dat", "foo.dat"},
      {"foo", "dat", "foo.dat"},
      {"foo.txt", "", "foo"},
      {"foo.txt", ".", "foo"},
      {"foo.tar.gz", "zip", "foo.zip"},
      {"dir/", "txt", "dir.txt"},
      {"", "txt", ""},
      {".", "txt", ""},
      {"/a/..", "txt", ""},
  };
  for (const BinaryCase& c : kReplace) {
    SCOPED_TRACE(std::string(c.input) + " replace " + c.arg);
    EXPECT_EQ(c.expected, FilePath(c.input).ReplaceExtension(c.arg).value());
  }

  // Adding keeps the present extension, so "foo.tar" grows to "foo.tar.gz". The dot is not doubled
  // when the name already ends in one or the argument brings its own.
  const BinaryCase kAdd[] = {
      {"foo", "txt", "foo.txt"},
      {"foo", ".txt", "foo.txt"},
      {"foo.", "txt", "foo.txt"},
      {"foo.tar", "gz", "foo.tar.gz"},
      {"foo", "", "foo"},
      {"foo", ".", "foo"},
      {"", "txt", ""},
      {"..", "txt", ""},
  };
  for (const BinaryCase& c : kAdd) {
    SCOPED_TRACE(std::string(c.input) + " add " + c.arg);
    EXPECT_EQ(c.expected, FilePath(c.input).AddExtension(c.arg).value());
  }

  // The suffix lands before a double extension, not inside it: "dir/foo" + " (2)" + ".tar.gz".
  const BinaryCase kInsert[] = {
      {"foo.txt", "_1", "foo_1.txt"},
      {"dir/foo.tar.gz", " (2)", "dir/foo (2).tar.gz"},
      {"foo", "_1", "foo_1"},
      {"foo.txt", "", "foo.txt"},
      {"", "_1", ""},
      {".", "_1", ""},
  };
  for (const BinaryCase& c : kInsert) {
    SCOPED_TRACE(std::string(c.input) + " insert " + c.arg);
    EXPECT_EQ(c.expected,
              FilePath(c.input).InsertBeforeExtension(c.arg).value());
  }
}

TEST(FilePathTest, Append) {
  // A base of "" or "." disappears from the result, and surplus separators shrink to one, so "a//"
  // + "b" is "a/b". Appending "" still strips the trailing separator of "a/". ".." is stored as
  // given: "/x/y" + ".." is not resolved to "/x".
  const BinaryCase kCases[] = {
      {"", "a", "a"},      {".", "a", "a"},           {"/", "a", "/a"},
      {"//", "a", "//a"},  {"a", "b", "a/b"},         {"a/", "b", "a/b"},
      {"a//", "b", "a/b"}, {"a", "b/c", "a/b/c"},     {"a", "", "a"},
      {"a/", "", "a"},     {"/x/y", "..", "/x/y/.."},
  };
  for (const BinaryCase& c : kCases) {
    SCOPED_TRACE(std::string(c.input) + " + " + c.arg);
    EXPECT_EQ(c.expected, FilePath(c.input).Append(c.arg).value());
    // The FilePath overload has to give the same result as the string one.
    EXPECT_EQ(c.expected, FilePath(c.input).Append(FilePath(c.arg)).value());
  }

  // Anything after a NUL is dropped rather than smuggled into the path.
  EXPECT_EQ("a/b", FilePath("a").Append(std::string("b\0/../c", 7)).value());
  // The explicit length 5 gets the NUL and "cd" into the std::string; built from the bare literal,
  // it would end at "ab" and the cut would go untested.
  EXPECT_EQ("ab", FilePath(std::string("ab\0cd", 5)).value());

  // An absolute component would escape the base directory.
  EXPECT_TRUE(FilePath("/safe/dir").Append("/etc/passwd").empty());
  // The refusal holds for a relative base and for the FilePath overload as well.
  EXPECT_TRUE(FilePath("dir").Append(FilePath("/x")).empty());
}

// The root is a component of its own, while "." and empty components vanish. ".." has to stay: if
// "a" is a symlink, "a/../b" need not name the same file as "b".
TEST(FilePathTest, Components) {
  struct Case {
    const char* input;
    std::vector<std::string> components;
  };
  const Case kCases[] = {
      {"", {}},
      {".", {}},
      {"/", {"/"}},
      {"/foo/bar", {"/", "foo", "bar"}},
      {"foo//bar/", {"foo", "bar"}},
      {"//foo", {"//", "foo"}},
      {"./a", {"a"}},
      {"a/../b", {"a", "..", "b"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.components, FilePath(c.input).GetComponents());
  }
}

TEST(FilePathTest, IsParentAndAppendRelativePath) {
  struct Case {
    const char* parent;
    const char* child;
    bool is_parent;
  };
  // Whole components are compared, so "/foo" is no parent of "/foobar". "/foo" and "/foo/" have
  // equal components, which fails the strictness rule, and "//foo" has a different root from
  // "/foo/bar".
  const Case kCases[] = {
      {"/foo", "/foo/bar", true},   {"/foo/", "/foo/bar/baz", true},
      {"/", "/foo", true},          {"foo", "foo/bar", true},
      {"/foo", "/foo", false},      {"/foo", "/foo/", false},
      {"/foo", "/foobar", false},   {"/foo/bar", "/foo", false},
      {"/foo", "foo/bar", false},   {"", "foo", false},
      {"//foo", "/foo/bar", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.parent) + " vs " + c.child);
    EXPECT_EQ(c.is_parent, FilePath(c.parent).IsParent(FilePath(c.child)));
    // Set up afresh for each row, because a successful call appends to it.
    FilePath relative("base");
    EXPECT_EQ(c.is_parent, FilePath(c.parent).AppendRelativePath(
                               FilePath(c.child), &relative));
  }

  // The components of the child beyond {"/", "foo"} are "bar" and "baz". They are appended one
  // after the other, which loses the doubled and trailing separators.
  FilePath result("x");
  ASSERT_TRUE(
      FilePath("/foo").AppendRelativePath(FilePath("/foo/bar//baz/"), &result));
  EXPECT_EQ("x/bar/baz", result.value());
}

// Only a component equal to ".." counts; "..b", "..a" and "..." merely contain the two dots.
TEST(FilePathTest, ReferencesParent) {
  const struct {
    const char* input;
    bool references_parent;
  } kCases[] = {
      {"..", true},   {"a/..", true},   {"a/../b", true},
      {"../a", true}, {"a/..b", false}, {"..a/b", false},
      {"a/b", false}, {"", false},      {"a/.../b", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.references_parent, FilePath(c.input).ReferencesParent());
  }
}

TEST(FilePathTest, SeparatorsAndAbsolutePaths) {
  // Stripping never empties a root: "//" is kept as it is, while "///" shrinks to "/".
  const UnaryCase kStrip[] = {
      {"", ""},   {"a", "a"},   {"a/", "a"},  {"a//", "a"},
      {"/", "/"}, {"//", "//"}, {"///", "/"}, {"/a/", "/a"},
  };
  for (const UnaryCase& c : kStrip) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.expected, FilePath(c.input).StripTrailingSeparators().value());
  }

  EXPECT_TRUE(FilePath("/a").IsAbsolute());
  EXPECT_FALSE(FilePath("a/b").IsAbsolute());
  EXPECT_FALSE(FilePath().IsAbsolute());

  EXPECT_TRUE(FilePath("a/").EndsWithSeparator());
  EXPECT_FALSE(FilePath("a").EndsWithSeparator());
  EXPECT_FALSE(FilePath().EndsWithSeparator());
  EXPECT_EQ("a/", FilePath("a").AsEndingWithSeparator().value());
  EXPECT_EQ("a/", FilePath("a/").AsEndingWithSeparator().value());
  // An empty path stays empty; adding a separator would turn it into the root.
  EXPECT_EQ("", FilePath().AsEndingWithSeparator().value());
}

TEST(FilePathTest, EncodingComparisonAndStreaming) {
  const FilePath utf8 = FilePath::FromUTF8Unsafe("/tmp/\xC3\xA9t\xC3\xA9");
  EXPECT_EQ("/tmp/\xC3\xA9t\xC3\xA9", utf8.AsUTF8Unsafe());
  // A single byte outside ASCII makes the whole result empty; there is no partial conversion.
  EXPECT_EQ("", utf8.MaybeAsASCII());
  EXPECT_EQ("/tmp/x", FilePath("/tmp/x").MaybeAsASCII());

  EXPECT_EQ(FilePath("a/b"), FilePath("a/b"));
  // Comparison is lexical; equivalent spellings differ.
  EXPECT_NE(FilePath("a/b"), FilePath("a//b"));
  EXPECT_LT(FilePath("a"), FilePath("b"));
  EXPECT_EQ(FilePath("a/b"), FilePath("a/b").NormalizePathSeparators());

  // Needs the std::hash specialisation and operator== to agree: the two equal "x" entries merge,
  // leaving "x" and "y".
  std::unordered_set<FilePath> set{FilePath("x"), FilePath("x"), FilePath("y")};
  EXPECT_EQ(2u, set.size());

  std::ostringstream out;
  out << FilePath("/some/path");
  EXPECT_EQ("/some/path", out.str());
}

}  // namespace
}  // namespace base
