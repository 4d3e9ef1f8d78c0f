#include "base/path_service.h"

#include <string>

#include "base/base_paths.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gtest/gtest.h"

namespace base {
namespace {

// Key ranges private to this file. Providers cannot be unregistered, so
// every run of a test registers its own range: `g_order_base` moves on each
// time, which keeps the test repeatable within one process.
enum TestKeys {
  KEY_PARENT_START = 5010,
  KEY_PARENT_OK = 5011,       // Provider result contains "..", resolvable.
  KEY_PARENT_MISSING = 5012,  // Contains "..", does not exist.
  KEY_PARENT_END = 5020,
  KEY_UNSERVED = 5040,  // No provider; only overrides.
  KEY_CREATED = 5041,
  KEY_ORDER_FIRST_BASE = 10000,
};

// Offsets from g_order_base.
constexpr int kBoth = 1;       // Served by both order providers.
constexpr int kOlderOnly = 2;  // Served by the older one only.
constexpr int kOrderRange = 10;
constexpr int kGreedyOffset = 20;  // Greedy provider: [base+20, base+30).

int g_order_base = KEY_ORDER_FIRST_BASE;
int g_older_calls = 0;
int g_newer_calls = 0;
int g_greedy_calls = 0;
FilePath* g_parent_base = nullptr;

bool OlderProvider(int key, FilePath* result) {
  ++g_older_calls;
  if (key == g_order_base + kBoth || key == g_order_base + kOlderOnly) {
    *result = FilePath("/older").Append(std::to_string(key - g_order_base));
    return true;
  }
  return false;
}

bool NewerProvider(int key, FilePath* result) {
  ++g_newer_calls;
  if (key == g_order_base + kBoth) {
    *result = FilePath("/newer");
    return true;
  }
  return false;
}

bool GreedyProvider(int key, FilePath* result) {
  ++g_greedy_calls;
  *result = FilePath("/greedy");
  return true;
}

bool ParentProvider(int key, FilePath* result) {
  if (!g_parent_base)
    return false;
  if (key == KEY_PARENT_OK) {
    *result = g_parent_base->Append("sub/../file");
    return true;
  }
  if (key == KEY_PARENT_MISSING) {
    *result = g_parent_base->Append("missing/../file2");
    return true;
  }
  return false;
}

TEST(PathServiceTest, ProvidersNewestFirstWithFallbackAndCache) {
  g_order_base += 100;
  g_older_calls = g_newer_calls = g_greedy_calls = 0;
  const int base = g_order_base;
  const int both = base + kBoth;
  const int older_only = base + kOlderOnly;

  PathService::RegisterProvider(OlderProvider, base, base + kOrderRange);
  FilePath path;
  ASSERT_TRUE(PathService::Get(both, &path));
  EXPECT_EQ(FilePath("/older/1"), path);
  ASSERT_TRUE(PathService::Get(both, &path));
  EXPECT_EQ(1, g_older_calls) << "second lookup should be cached";

  // A newer provider wins for the keys it knows, also for ones already
  // cached, and defers to the older one otherwise.
  PathService::RegisterProvider(NewerProvider, base, base + kOrderRange);
  ASSERT_TRUE(PathService::Get(both, &path));
  EXPECT_EQ(FilePath("/newer"), path);
  ASSERT_TRUE(PathService::Get(older_only, &path));
  EXPECT_EQ(FilePath("/older/2"), path);
  EXPECT_EQ(2, g_newer_calls);
  EXPECT_EQ(2, g_older_calls);

  // Nobody serves this key in range: false, and nothing is cached.
  EXPECT_FALSE(PathService::Get(base + 5, &path));
  EXPECT_FALSE(PathService::Get(base + 5, &path));
  EXPECT_EQ(4, g_older_calls);

  // A provider is only asked about keys in its own range.
  PathService::RegisterProvider(GreedyProvider, base + kGreedyOffset,
                                base + kGreedyOffset + 10);
  ASSERT_TRUE(PathService::Get(both, &path));
  EXPECT_EQ(FilePath("/newer"), path);
  EXPECT_EQ(0, g_greedy_calls);
  ASSERT_TRUE(PathService::Get(base + kGreedyOffset + 1, &path));
  EXPECT_EQ(FilePath("/greedy"), path);

  // An override beats every provider and clears the cache when removed.
  const int older_calls = g_older_calls;
  ASSERT_TRUE(PathService::Override(older_only, FilePath("/override")));
  EXPECT_TRUE(PathService::IsOverriddenForTesting(older_only));
  ASSERT_TRUE(PathService::Get(older_only, &path));
  EXPECT_EQ(FilePath("/override"), path);
  EXPECT_TRUE(PathService::RemoveOverrideForTests(older_only));
  EXPECT_FALSE(PathService::RemoveOverrideForTests(older_only));
  ASSERT_TRUE(PathService::Get(older_only, &path));
  EXPECT_EQ(FilePath("/older/2"), path);
  EXPECT_GT(g_older_calls, older_calls);

  // Bad registrations are ignored.
  PathService::RegisterProvider(nullptr, base + 50, base + 60);
  PathService::RegisterProvider(GreedyProvider, base + 60, base + 60);
  EXPECT_FALSE(PathService::Get(base + 50, &path));
  EXPECT_FALSE(PathService::Get(base + 60, &path));
}

TEST(PathServiceTest, NeverReturnsParentReferences) {
  ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  ASSERT_TRUE(CreateDirectory(temp_dir.GetPath().Append("sub")));
  ASSERT_TRUE(WriteFile(temp_dir.GetPath().Append("file"), "x"));
  FilePath base = temp_dir.GetPath();
  g_parent_base = &base;
  PathService::RegisterProvider(ParentProvider, KEY_PARENT_START,
                                KEY_PARENT_END);

  FilePath path;
  ASSERT_TRUE(PathService::Get(KEY_PARENT_OK, &path));
  EXPECT_FALSE(path.ReferencesParent());
  EXPECT_EQ(MakeAbsoluteFilePath(temp_dir.GetPath().Append("file")), path);
  EXPECT_FALSE(PathService::Get(KEY_PARENT_MISSING, &path));
  g_parent_base = nullptr;
}

TEST(PathServiceTest, Overrides) {
  ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  FilePath original_cwd;
  ASSERT_TRUE(GetCurrentDirectory(&original_cwd));
  ASSERT_TRUE(SetCurrentDirectory(temp_dir.GetPath()));
  FilePath cwd;
  ASSERT_TRUE(GetCurrentDirectory(&cwd));

  // Relative paths become absolute; nothing is created.
  FilePath path;
  EXPECT_FALSE(PathService::Get(KEY_UNSERVED, &path));
  ASSERT_TRUE(PathService::Override(KEY_UNSERVED, FilePath("not/there")));
  ASSERT_TRUE(PathService::Get(KEY_UNSERVED, &path));
  EXPECT_EQ(cwd.Append("not/there"), path);
  EXPECT_FALSE(PathExists(cwd.Append("not")));

  // An existing relative path is fully resolved.
  ASSERT_TRUE(CreateDirectory(cwd.Append("real")));
  ASSERT_TRUE(PathService::Override(KEY_UNSERVED, FilePath("real/../real")));
  ASSERT_TRUE(PathService::Get(KEY_UNSERVED, &path));
  EXPECT_EQ(cwd.Append("real"), path);

  // Unresolvable or invalid overrides fail and keep the previous value.
  EXPECT_FALSE(PathService::Override(KEY_UNSERVED, FilePath("gone/../x")));
  EXPECT_FALSE(PathService::Override(KEY_UNSERVED, FilePath()));
  EXPECT_FALSE(PathService::OverrideAndCreateIfNeeded(
      KEY_UNSERVED, FilePath("relative"), /*is_absolute=*/true,
      /*create=*/false));
  ASSERT_TRUE(PathService::Get(KEY_UNSERVED, &path));
  EXPECT_EQ(cwd.Append("real"), path);
  EXPECT_FALSE(PathService::Override(DIR_CURRENT, FilePath("/")));
  EXPECT_FALSE(PathService::Override(PATH_START, FilePath("/")));

  // Creating on request.
  ASSERT_TRUE(PathService::OverrideAndCreateIfNeeded(
      KEY_CREATED, FilePath("made/here"), /*is_absolute=*/false,
      /*create=*/true));
  EXPECT_TRUE(DirectoryExists(cwd.Append("made/here")));
  ASSERT_TRUE(PathService::Get(KEY_CREATED, &path));
  EXPECT_EQ(cwd.Append("made/here"), path);

  // Base keys can be overridden too, and come back afterwards.
  FilePath home;
  ASSERT_TRUE(PathService::Get(DIR_HOME, &home));
  ASSERT_TRUE(PathService::Override(DIR_HOME, cwd));
  ASSERT_TRUE(PathService::Get(DIR_HOME, &path));
  EXPECT_EQ(cwd, path);
  ASSERT_TRUE(PathService::RemoveOverrideForTests(DIR_HOME));
  ASSERT_TRUE(PathService::Get(DIR_HOME, &path));
  EXPECT_EQ(home, path);

  EXPECT_TRUE(PathService::RemoveOverrideForTests(KEY_UNSERVED));
  EXPECT_TRUE(PathService::RemoveOverrideForTests(KEY_CREATED));
  EXPECT_FALSE(PathService::Get(KEY_UNSERVED, &path));
  ASSERT_TRUE(SetCurrentDirectory(original_cwd));
}

TEST(PathServiceTest, CurrentDirectoryIsNeverCached) {
  ScopedTempDir temp_dir;
  ASSERT_TRUE(temp_dir.CreateUniqueTempDir());
  FilePath original;
  ASSERT_TRUE(PathService::Get(DIR_CURRENT, &original));
  ASSERT_TRUE(SetCurrentDirectory(temp_dir.GetPath()));
  FilePath now;
  ASSERT_TRUE(PathService::Get(DIR_CURRENT, &now));
  EXPECT_EQ(MakeAbsoluteFilePath(temp_dir.GetPath()), now);
  ASSERT_TRUE(SetCurrentDirectory(original));
  ASSERT_TRUE(PathService::Get(DIR_CURRENT, &now));
  EXPECT_EQ(original, now);
}

TEST(PathServiceTest, InvalidLookups) {
  FilePath path("unchanged");
  EXPECT_FALSE(PathService::Get(PATH_START, &path));
  EXPECT_FALSE(PathService::Get(-7, &path));
  EXPECT_FALSE(PathService::Get(PATH_END, &path));
  EXPECT_FALSE(PathService::Get(987654, &path));
  EXPECT_EQ(FilePath("unchanged"), path);
  EXPECT_FALSE(PathService::Get(DIR_HOME, nullptr));
  EXPECT_FALSE(PathService::CheckedGet(DIR_TEMP).empty());
}

}  // namespace
}  // namespace base
