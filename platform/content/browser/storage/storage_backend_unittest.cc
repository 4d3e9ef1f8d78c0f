/*
 * Runs StorageBackend against a database in a temporary directory, and once with no file at all.
 * To check what lasts, a test changes areas or caches, reopens the backend on the same path and
 * reads back, so that the answer comes from the database and not from memory. Steps within a test
 * build on each other's leftovers, so their order matters.
 */
#include "content/browser/storage/storage_backend.h"

#include <memory>
#include <string>

#include "base/files/scoped_temp_dir.h"
#include "blink/public/common/storage/storage_area_quota.h"
#include "content/public/browser/special_storage_policy.h"
#include "gtest/gtest.h"

namespace content {
namespace {

constexpr int64_t kLocal = StorageBackend::kLocalNamespace;
const std::string kA = "http://a.test";
const std::string kB = "http://b.test";

// Gives each test an empty directory and a backend already open in it.
class StorageBackendTest : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here keeps the test body from running with a null backend_.
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    Reopen();
  }
  void Reopen() {
    // The old backend must be gone before the new one opens: its destructor writes what is
    // pending. Assigning alone would construct the new backend first, while those writes were
    // still waiting.
    backend_.reset();
    backend_ = std::make_unique<StorageBackend>(dir_.GetPath().Append("db"));
  }

  // Declared before backend_ so that it is destroyed after it: the backend makes its last writes
  // while the directory still exists.
  base::ScopedTempDir dir_;
  std::unique_ptr<StorageBackend> backend_;
};

TEST_F(StorageBackendTest, LocalAreasOutliveTheBackendAndSessionOnesDoNot) {
  ASSERT_TRUE(backend_->is_persistent());
  backend_->Put(kLocal, kA, "k", "v");
  backend_->Put(kLocal, kA, "gone", "x");
  backend_->Remove(kLocal, kA, "gone");
  // The explicit lengths keep the NUL bytes, at which a plain literal would be cut: the key has 4
  // bytes and the value 1. Both must come back whole from the database.
  backend_->Put(kLocal, kB, std::string("n\0ul", 4), std::string("\0", 1));
  backend_->Put(7, kA, "session", "s");
  EXPECT_TRUE(backend_->HasPendingWrites());
  backend_->Commit();
  EXPECT_FALSE(backend_->HasPendingWrites());
  // Written before the last batch ends too: the backend's end writes it.
  backend_->Put(kLocal, kA, "late", "l");
  Reopen();
  EXPECT_EQ(backend_->GetAll(kLocal, kA),
            (StorageBackend::Entries{{"k", "v"}, {"late", "l"}}));
  EXPECT_EQ(backend_->GetAll(kLocal, kB),
            (StorageBackend::Entries{{std::string("n\0ul", 4),
                                      std::string("\0", 1)}}));
  // Namespace 7 is a session namespace, so neither the Commit nor the backend's end wrote it to
  // the file.
  EXPECT_TRUE(backend_->GetAll(7, kA).empty());
}

TEST_F(StorageBackendTest, ChangesReportTheOldValueAndRespectTheQuota) {
  // The cases run in order on one area. Before "big" the area holds "k" and "2", 2 units; the key
  // "big" adds 3 and its value quota - 5, which lands exactly on the quota. From there "22" would
  // be one unit over, "ü" replaces "2" at equal size, and the surrogate pair is again one over.
  struct Case {
    const char* what;
    std::string key;
    std::string value;
    bool accepted;
    std::optional<std::string> old_value;
  } cases[] = {
      {"new key", "k", "1", true, std::nullopt},
      {"changed value", "k", "2", true, "1"},
      {"up to the quota", "big",
       std::string(blink::kStorageAreaQuota - 1 - 1 - 3, 'x'), true,
       std::nullopt},
      {"one unit over", "k", "22", false, std::nullopt},
      // 'ü' is one code unit in two bytes.
      {"same units in more bytes", "k", "\xc3\xbc", true, "2"},
      {"a surrogate pair counts twice", "k", "\xf0\x9d\x84\x9e", false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    StorageBackend::Change change = backend_->Put(kLocal, kA, c.key, c.value);
    EXPECT_EQ(change.accepted, c.accepted) << c.what;
    EXPECT_EQ(change.old_value, c.old_value) << c.what;
  }
  // Refused puts left the count alone, and replacing "2" by "ü" kept it level, so the area is
  // still exactly full.
  EXPECT_EQ(backend_->LocalUsage(kA), blink::kStorageAreaQuota);
  EXPECT_EQ(*backend_->Remove(kLocal, kA, "k").old_value, "\xc3\xbc");
  // Removing a key that is no longer there is reported as not accepted.
  EXPECT_FALSE(backend_->Remove(kLocal, kA, "k").accepted);
  // Another origin and another namespace have quotas of their own.
  EXPECT_TRUE(backend_->Put(kLocal, kB, "k", "22").accepted);
  EXPECT_TRUE(backend_->Put(3, kA, "k", "22").accepted);
}

TEST_F(StorageBackendTest, ClearingOriginsTakesOnlyThoseAskedFor) {
  backend_->Put(kLocal, kA, "a", "1");
  backend_->Put(kLocal, kB, "b", "2");
  backend_->Put(5, kA, "s", "3");
  backend_->ClearOrigins(kA, /*local=*/true, /*session=*/false);
  EXPECT_TRUE(backend_->GetAll(kLocal, kA).empty());
  EXPECT_EQ(backend_->GetAll(5, kA).size(), 1u);
  EXPECT_EQ(backend_->LocalOrigins(), std::vector<std::string>{kB});
  // The empty origin stands for all origins, but only session namespaces are asked for, so the
  // local area of kB stays.
  backend_->ClearOrigins(std::string(), false, true);
  EXPECT_TRUE(backend_->GetAll(5, kA).empty());
  EXPECT_EQ(backend_->GetAll(kLocal, kB).size(), 1u);
  EXPECT_TRUE(backend_->Clear(kLocal, kB));
  EXPECT_FALSE(backend_->Clear(kLocal, kB));
  // Reopening shows that both ways of clearing reached the database and not just the areas in
  // memory.
  Reopen();
  EXPECT_TRUE(backend_->LocalOrigins().empty());
}

// Keeps one origin's storage for the session only.
class SessionOnlyPolicy : public SpecialStoragePolicy {
 public:
  // `any` sets only the answer of HasSessionOnlyOrigins. IsStorageSessionOnly names kA either way,
  // so with false the test can tell whether the backend stops at the first answer.
  explicit SessionOnlyPolicy(bool any) : any_(any) {}
  bool IsStorageProtected(const GURL& origin) override { return false; }
  bool IsStorageUnlimited(const GURL& origin) override { return false; }
  bool IsStorageDurable(const GURL& origin) override { return false; }
  bool HasIsolatedStorage(const GURL& origin) override { return false; }
  bool IsStorageSessionOnly(const GURL& origin) override {
    // Comparing as GURLs evens out spelling: kA has no path, while its parsed form ends in a
    // slash.
    return origin == GURL(kA);
  }
  bool HasSessionOnlyOrigins() override { return any_; }

 private:
  ~SessionOnlyPolicy() override = default;
  const bool any_;
};

TEST_F(StorageBackendTest, SessionOnlyOriginsLoseTheirStorageAtTheEnd) {
  // false goes first, as it must leave both origins in place. The second round puts the same
  // values again and then loses kA's area, while kB's survives both rounds.
  for (bool any : {false, true}) {
    backend_->Put(kLocal, kA, "a", "1");
    backend_->Put(kLocal, kB, "b", "2");
    auto policy = base::MakeRefCounted<SessionOnlyPolicy>(any);
    backend_->DropSessionOnlyOrigins(*policy);
    Reopen();
    // A policy that says no origin is session-only is not asked further.
    EXPECT_EQ(backend_->GetAll(kLocal, kA).empty(), any) << any;
    EXPECT_EQ(backend_->GetAll(kLocal, kB).size(), 1u) << any;
  }
}

TEST_F(StorageBackendTest, CachesKeepTheirEntriesInOrderAcrossReopening) {
  // The URL serves as both the request's and the response's. One header has an empty value, which
  // must survive storing as well.
  auto entry = [](const std::string& url, const std::string& body) {
    StorageBackend::CacheEntry e;
    e.request_url = url;
    e.url = url;
    e.status = 203;
    e.headers = {{"content-type", "text/plain"}, {"x-empty", ""}};
    e.body = body;
    return e;
  };
  // PutCache doesn't create a missing cache; it fails until OpenCache has made one.
  EXPECT_FALSE(backend_->PutCache(kA, "v1", entry("http://a.test/x", "no cache")));
  backend_->OpenCache(kA, "v1");
  backend_->OpenCache(kA, "v0");
  backend_->OpenCache(kB, "v1");
  ASSERT_TRUE(backend_->PutCache(kA, "v1", entry("http://a.test/x?1", "one")));
  ASSERT_TRUE(backend_->PutCache(kA, "v1", entry("http://a.test/y", std::string("b\0dy", 4))));
  // A put of the same URL replaces the entry and moves it last.
  ASSERT_TRUE(backend_->PutCache(kA, "v1", entry("http://a.test/x?1", "uno")));
  ASSERT_TRUE(backend_->PutCache(kB, "v1", entry("http://b.test/x", "other origin")));
  Reopen();
  // Caches are listed in the order they were made, so "v1" comes before "v0", and the "v1" of kB
  // isn't among them.
  EXPECT_EQ(backend_->CacheNames(kA), (std::vector<std::string>{"v1", "v0"}));
  // An exact match includes the query, so "x?2" finds nothing, while "x" with ignore_search finds
  // "x?1". The last URL exists only in the cache of the other origin.
  struct Case {
    std::optional<std::string> url;
    bool ignore_search;
    std::vector<std::string> bodies;
  } cases[] = {
      {std::nullopt, false, {std::string("b\0dy", 4), "uno"}},
      {"http://a.test/x?1", false, {"uno"}},
      {"http://a.test/x?2", false, {}},
      {"http://a.test/x", true, {"uno"}},
      {"http://b.test/x", false, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> bodies;
    for (const StorageBackend::CacheEntry& e :
         backend_->MatchCache(kA, "v1", c.url, c.ignore_search, true))
      bodies.push_back(e.body);
    EXPECT_EQ(bodies, c.bodies) << c.url.value_or("(all)");
  }
  // With no cache name every cache of the origin is searched, and `all` false stops at the first
  // match.
  std::vector<StorageBackend::CacheEntry> found =
      backend_->MatchCache(kA, std::nullopt, "http://a.test/y", false, false);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].status, 203);
  EXPECT_EQ(found[0].headers, entry("", "").headers);
  // 4 bytes of "b\0dy" and 3 of "uno". The replaced "one" and the body kept for kB don't count.
  EXPECT_EQ(backend_->CacheUsage(kA), 7u);
  // The first call removes "x?1" by ignoring its query; the second finds nothing left to delete
  // and says so.
  EXPECT_TRUE(backend_->DeleteCacheEntries(kA, "v1", "http://a.test/x", true));
  EXPECT_FALSE(backend_->DeleteCacheEntries(kA, "v1", "http://a.test/x", true));
  EXPECT_TRUE(backend_->DeleteCache(kA, "v1"));
  EXPECT_FALSE(backend_->HasCache(kA, "v1"));
  backend_->ClearCaches(std::string());
  EXPECT_TRUE(backend_->CacheNames(kB).empty());
}

// Without a file the backend still takes writes and commits them, and the area stays readable
// afterwards.
TEST(StorageBackendMemoryTest, AnEmptyPathKeepsNothingOnDisk) {
  StorageBackend backend{base::FilePath()};
  EXPECT_FALSE(backend.is_persistent());
  EXPECT_TRUE(backend.Put(kLocal, kA, "k", "v").accepted);
  backend.Commit();
  EXPECT_EQ(backend.GetAll(kLocal, kA).size(), 1u);
}

}  // namespace
}  // namespace content
