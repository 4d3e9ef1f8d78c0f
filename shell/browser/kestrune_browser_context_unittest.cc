/*
 * Pins down three pure rules of the browser context: how partition keys are ordered, which
 * directory a partition name maps to, and how a language list becomes an Accept-Language value.
 * Each test runs a table of literal cases, so no context or browser process has to be created.
 */
#include "shell/browser/kestrune_browser_context.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

using Key = KestruneBrowserContext::PartitionKey;

TEST(KestruneBrowserContextTest, PartitionKeysSortByKindTextThenMemory) {
  // In the order the map keeps them.
  const std::vector<Key> sorted = {
      Key("", false),
      Key("", true),
      Key("a", false),
      Key("a", true),
      Key("ab", false),
      Key("b", false),
      // Directories come after every name, even one that sorts later.
      Key(base::FilePath("/a")),
      Key(base::FilePath("/a/b")),
  };
  // Comparing every pair in both directions also checks that no key is less than itself and that
  // equality agrees with the order, which the context map relies on to find an entry.
  for (size_t i = 0; i < sorted.size(); ++i) {
    for (size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(i < j, sorted[i] < sorted[j]) << i << " " << j;
      EXPECT_EQ(i == j, sorted[i] == sorted[j]) << i << " " << j;
    }
  }
  // A name and a directory of the same text are two keys.
  EXPECT_FALSE(Key("/a", false) == Key(base::FilePath("/a")));
  EXPECT_TRUE(Key("/a", false) < Key(base::FilePath("/a")));
}

TEST(KestruneBrowserContextTest, PartitionNamesMapToDirectoriesBelowPartitions) {
  const base::FilePath data("/data");
  struct Case {
    const char* name;
    const char* path;
  } cases[] = {
      {"Foo", "/data/Partitions/foo"},
      {"foo", "/data/Partitions/foo"},
      {"a b", "/data/Partitions/a%20b"},
      {"a/b", "/data/Partitions/a/b"},
      {"x:\"#%<>?[\\]^`{|}", "/data/Partitions/x%3A%22%23%25%3C%3E%3F%5B%5C%5D%5E%60%7B%7C%7D"},
      {"\t\x7f\xc3\xa9", "/data/Partitions/%09%7F%C3%A9"},
      {"ok-._~!$&'()*+,;=@", "/data/Partitions/ok-._~!$&'()*+,;=@"},
      // A name never climbs out of the directory, nor names it.
      {"../../x", "/data/Partitions/%2E%2E/%2E%2E/x"},
      {"a/./b", "/data/Partitions/a/%2E/b"},
      {"/etc", "/data/Partitions/etc"},
      {"a//b/", "/data/Partitions/a/b"},
      {"..", "/data/Partitions/%2E%2E"},
      {"...x", "/data/Partitions/...x"},
  };
  // Escaping works on bytes: the two bytes of "é" become %C3%A9. Slashes still separate
  // directories, but empty segments vanish, so "/etc" stays below Partitions. Only segments that
  // are exactly "." or ".." have their dots escaped; "...x" is kept. "Foo" and "foo" share one
  // directory.
  for (const Case& c : cases) {
    EXPECT_EQ(c.path,
              KestruneBrowserContext::PartitionPath(data, c.name).value())
        << c.name;
  }
}

TEST(KestruneBrowserContextTest, AcceptLanguageListsGetFallingQualities) {
  struct Case {
    const char* languages;
    const char* header;
  } cases[] = {
      {"", ""},
      {"fr", "fr"},
      {"en-US, fr ,de", "en-US,fr;q=0.9,de;q=0.8"},
      {"a,,b", "a,b;q=0.9"},
      {"a,b,c,d,e,f,g,h,i,j,k,l", "a,b;q=0.9,c;q=0.8,d;q=0.7,e;q=0.6,f;q=0.5,"
                                  "g;q=0.4,h;q=0.3,i;q=0.2,j;q=0.1,k;q=0.1,"
                                  "l;q=0.1"},
  };
  // An empty item takes no step, so in "a,,b" the b gets 0.9. In the long list j, the tenth
  // language, reaches 0.1, and k and l stay there instead of falling to zero.
  for (const Case& c : cases) {
    EXPECT_EQ(c.header,
              KestruneBrowserContext::MakeAcceptLanguageHeader(c.languages))
        << c.languages;
  }
}

}  // namespace
}  // namespace kestrune
