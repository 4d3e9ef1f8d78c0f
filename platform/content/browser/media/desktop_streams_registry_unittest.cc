/*
 * Checks who may redeem a registered stream id, how often and for how long, with a fake clock in
 * place of the real one. Each case registers for process 4, frame 7, lets time pass, asks as the
 * case describes, and then asks again as the rightful frame.
 */
#include "content/public/browser/desktop_streams_registry.h"

#include "gtest/gtest.h"
#include "url/gurl.h"

namespace content {
namespace {

// Global because the registry is given a plain function, which can carry no state of its own.
base::TimeTicks g_now;
base::TimeTicks FakeNow() {
  return g_now;
}

TEST(DesktopStreamsRegistryTest, OnlyTheFrameItWasMadeForGetsTheSourceOnce) {
  const url::Origin app = url::Origin::Create(GURL("http://app.test/"));
  const url::Origin other = url::Origin::Create(GURL("http://other.test/"));
  struct Case {
    const char* what;
    int process, frame;
    url::Origin origin;
    // How far the clock moves between registering and asking.
    base::TimeDelta later;
    bool gets_it;
  } cases[] = {
      {"the frame itself", 4, 7, app, base::Seconds(1), true},
      {"another frame of the process", 4, 8, app, base::Seconds(1), false},
      {"the same frame id in another process", 5, 7, app, base::Seconds(1), false},
      {"the frame showing another origin", 4, 7, other, base::Seconds(1), false},
      {"the frame, too late", 4, 7, app, base::Seconds(11), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesktopStreamsRegistry registry;
    registry.SetNowForTesting(&FakeNow);
    // Set anew for each case, so time added by the previous one does not carry over.
    g_now = base::TimeTicks() + base::Seconds(100);
    const std::string id = registry.RegisterStream(
        4, 7, app, "web-contents-media-stream://3:9", "tab");
    // The 24 random bytes make 32 base64 characters.
    EXPECT_GE(id.size(), 32u);
    g_now += c.later;
    std::optional<std::string> got =
        registry.RequestMediaForStreamId(id, c.process, c.frame, c.origin);
    EXPECT_EQ(c.gets_it, got.has_value());
    if (got) {
      EXPECT_EQ("web-contents-media-stream://3:9", *got);
    }
    // Given once at most; a wrong asker takes nothing from the right one.
    std::optional<std::string> again =
        registry.RequestMediaForStreamId(id, 4, 7, app);
    // After a wrong asker at 1 second the rightful frame still succeeds. It fails if it was
    // already served, or at 11 seconds, when the entry has expired.
    EXPECT_EQ(!c.gets_it && c.later < DesktopStreamsRegistry::kLifetime,
              again.has_value());
  }
}

TEST(DesktopStreamsRegistryTest, IdsAreNotReused) {
  DesktopStreamsRegistry registry;
  const url::Origin app = url::Origin::Create(GURL("http://app.test/"));
  // Identical arguments must still give two separate ids.
  const std::string a = registry.RegisterStream(1, 1, app, "s", "tab");
  const std::string b = registry.RegisterStream(1, 1, app, "s", "tab");
  EXPECT_NE(a, b);
  EXPECT_FALSE(registry.RequestMediaForStreamId("", 1, 1, app).has_value());
}

}  // namespace
}  // namespace content
