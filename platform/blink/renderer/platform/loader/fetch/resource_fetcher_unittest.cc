/*
 * Runs the buffered loader against the in-memory fetcher and checks what reaches the callback. The
 * first test puts several loads through one helper that starts a loader, runs the queued tasks and
 * returns the result. The second destroys a loader before its first task has run. Both also read
 * the fetcher's counters, to see that loads really end and do not just fall silent.
 */
#include "blink/renderer/platform/loader/fetch/resource_fetcher.h"

#include <optional>
#include <string>

#include "base/functional/bind.h"
#include "base/test_support/task_environment.h"
#include "blink/renderer/platform/loader/fetch/test_support/fake_resource_fetcher.h"
#include "gtest/gtest.h"
#include "net/base/net_errors.h"

namespace blink {
namespace {

// Each test gets a new fetcher, but the loads within a test share it, so its counters and request
// log add up from one Load call to the next.
class BufferedResourceLoaderTest : public testing::Test {
 protected:
  // Loads `url` whole, with at most `max_bytes`.
  std::optional<FetchResult> Load(ResourceFetcher* fetcher,
                                  const std::string& url,
                                  size_t max_bytes = 1 << 20) {
    // Declared before the loader so that it outlives it: the callback writes through a pointer to
    // it.
    std::optional<FetchResult> result;
    BufferedResourceLoader loader(max_bytes);
    ResourceRequest request;
    request.url = GURL(url);
    request.destination = RequestDestination::kScript;
    loader.Start(fetcher, request,
                 base::BindOnce(
                     [](std::optional<FetchResult>* out, FetchResult r) {
                       *out = std::move(r);
                     },
                     &result));
    // Never from inside Start.
    EXPECT_FALSE(result);
    // Each step of a fake load posts the next one, so this runs the whole chain: response, chunks,
    // end.
    task_environment_.RunUntilIdle();
    return result;
  }

  // Provides the current task runner that both the loader and the fake fetcher post to; without it
  // Start could not queue anything.
  base::test::SingleThreadTaskEnvironment task_environment_;
  FakeResourceFetcher fetcher_;
};

TEST_F(BufferedResourceLoaderTest, WholeBodiesErrorsAndLimits) {
  FakeResourceFetcher::Fixture chunked;
  chunked.body = "0123456789";
  // Ten bytes in chunks of 3 arrive as 3, 3, 3 and 1, so the loader has to join four calls.
  chunked.chunk_size = 3;
  chunked.charset = "utf-8";
  chunked.final_url = "https://example.test/moved.js";
  fetcher_.Serve("https://example.test/a.js", chunked);
  FakeResourceFetcher::Fixture broken;
  broken.body = "partial";
  broken.error_after_body = net::ERR_CONNECTION_RESET;
  fetcher_.Serve("https://example.test/broken.js", broken);

  std::optional<FetchResult> a = Load(&fetcher_, "https://example.test/a.js");
  ASSERT_TRUE(a);
  EXPECT_EQ(net::OK, a->net_error);
  EXPECT_EQ("0123456789", a->body);
  // The fixture names no type, so this one is guessed from the .js of the requested URL.
  EXPECT_EQ("text/javascript", a->response.mime_type);
  EXPECT_EQ("utf-8", a->response.charset);
  EXPECT_EQ("https://example.test/moved.js", a->response.url.spec());
  // The log holds the URL as requested, not the one the response says it came from.
  EXPECT_EQ("script https://example.test/a.js", fetcher_.requests().back());

  // A body past the limit ends the load; nothing of it is handed over.
  std::optional<FetchResult> big = Load(&fetcher_, "https://example.test/a.js", 5);
  ASSERT_TRUE(big);
  EXPECT_EQ(net::ERR_INSUFFICIENT_RESOURCES, big->net_error);
  EXPECT_EQ("", big->body);
  // The first 3 bytes fit in 5, the next 3 do not. The loader then drops its handle before the
  // fake load has finished, which counts as a cancellation.
  EXPECT_EQ(1, fetcher_.cancelled_loads());

  std::optional<FetchResult> cut = Load(&fetcher_, "https://example.test/broken.js");
  ASSERT_TRUE(cut);
  EXPECT_EQ(net::ERR_CONNECTION_RESET, cut->net_error);
  // The seven bytes did arrive before the error, but a failed load hands over no part of its body.
  EXPECT_EQ("", cut->body);

  std::optional<FetchResult> missing = Load(&fetcher_, "https://example.test/none.js");
  ASSERT_TRUE(missing);
  EXPECT_EQ(net::ERR_FILE_NOT_FOUND, missing->net_error);

  // Without a fetcher every load fails, from a task all the same.
  std::optional<FetchResult> none = Load(nullptr, "https://example.test/a.js");
  ASSERT_TRUE(none);
  EXPECT_EQ(net::ERR_NOT_IMPLEMENTED, none->net_error);
  // Finished and cancelled loads alike have left the count.
  EXPECT_EQ(0, fetcher_.active_loads());
}

TEST_F(BufferedResourceLoaderTest, DestroyingTheLoaderCancels) {
  fetcher_.Serve("https://example.test/a.js", "body");
  bool called = false;
  {
    BufferedResourceLoader loader;
    ResourceRequest request;
    request.url = GURL("https://example.test/a.js");
    loader.Start(&fetcher_, request,
                 base::BindOnce([](bool* called, FetchResult) { *called = true; },
                                &called));
    // A load counts as active from Fetch on, before any of its tasks has run.
    EXPECT_EQ(1, fetcher_.active_loads());
  }
  // The load's first step is still queued here; it is bound to a weak pointer, so it does nothing
  // now that the load is gone.
  task_environment_.RunUntilIdle();
  EXPECT_FALSE(called);
  EXPECT_EQ(0, fetcher_.active_loads());
  EXPECT_EQ(1, fetcher_.cancelled_loads());
}

}  // namespace
}  // namespace blink
