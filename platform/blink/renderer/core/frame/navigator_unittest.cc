/*
 * Checks navigator through script in a loaded page: its plain fields, the online and offline
 * events, and the path of document.cookie to the client. The fixture changes process-wide state,
 * so it saves and restores that state around each test.
 */
#include <string>
#include <vector>

#include "blink/renderer/core/frame/navigator.h"
#include "blink/renderer/core/test_support/page_test.h"
#include "gtest/gtest.h"

namespace blink {
namespace {

class NavigatorTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // NavigatorInfo::Get() is one object for the whole process, so a full copy is kept to undo the
    // edits below.
    saved_ = NavigatorInfo::Get();
    NavigatorInfo::Get().user_agent = "Mozilla/5.0 (X11; Linux) Test/1.0";
    // The order matters: navigator.language is the first entry, so "fr-CA" is expected there.
    NavigatorInfo::Get().languages = {"fr-CA", "fr", "en"};
  }
  void TearDown() override {
    // The online flag lives outside NavigatorInfo's fields, so restoring saved_ would not reset
    // it.
    NavigatorInfo::SetOnLine(true);
    NavigatorInfo::Get() = saved_;
    PageTest::TearDown();
  }
  NavigatorInfo saved_;
};

// Each script runs in the same page and its result is compared as a string, hence "true" for
// booleans. The last case assigns 'x' to userAgent and expects a length above 1, which shows that
// the assignment had no effect.
TEST_F(NavigatorTest, Fields) {
  Load("<p>x</p>");
  const struct {
    const char* script;
    const char* result;
  } cases[] = {
      {"navigator.userAgent", "Mozilla/5.0 (X11; Linux) Test/1.0"},
      {"navigator.appVersion", "5.0 (X11; Linux) Test/1.0"},
      {"navigator.appName + ' ' + navigator.appCodeName + ' ' + navigator.product", "Netscape Mozilla Gecko"},
      {"navigator.language", "fr-CA"},
      {"navigator.languages.join()", "fr-CA,fr,en"},
      {"navigator.platform.startsWith('Linux ')", "true"},
      {"Number.isInteger(navigator.hardwareConcurrency) && navigator.hardwareConcurrency > 0", "true"},
      {"navigator.cookieEnabled", "true"},
      {"navigator.onLine", "true"},
      {"navigator.webdriver + ',' + navigator.javaEnabled()", "false,false"},
      {"navigator === window.navigator && navigator instanceof Navigator", "true"},
      {"navigator.userAgent = 'x'; navigator.userAgent.length > 1", "true"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, Run(c.script)) << c.script;
}

TEST_F(NavigatorTest, OnlineAndOfflineEvents) {
  Load("<p>x</p>");
  // One event is heard through addEventListener and the other through the onoffline attribute,
  // covering both ways to listen. Each entry records navigator.onLine at dispatch time, proving
  // the flag changes before the event fires.
  Run("globalThis.seen = [];"
      "addEventListener('online', (e) => seen.push('online:' + navigator.onLine + ':' + (e.target === window)));"
      "onoffline = () => seen.push('offline:' + navigator.onLine);");
  NavigatorInfo::SetOnLine(false);
  // The same state again is no change.
  NavigatorInfo::SetOnLine(false);
  EXPECT_EQ("false", Run("navigator.onLine"));
  NavigatorInfo::SetOnLine(true);
  // A single offline entry shows that the repeated SetOnLine(false) sent no second event.
  EXPECT_EQ("offline:false,online:true:true", Run("seen.join()"));
}

TEST_F(NavigatorTest, DocumentCookieGoesToTheHost) {
  Load("<p>x</p>", "https://example.test/dir/page.html");
  client().cookie_line = "a=1; b=2";
  EXPECT_EQ("a=1; b=2", Run("document.cookie"));
  // The void operator discards the assignment's own value, so the script yields "undefined".
  EXPECT_EQ("undefined", Run("void (document.cookie = 'c=3; Path=/')"));
  // Values are strings, as any DOMString attribute's.
  Run("document.cookie = 42");
  // The call list is exact: one read and two writes, each with the document's URL. The attribute
  // "Path=/" arrives unparsed, and assigning a cookie triggers no extra read.
  EXPECT_EQ((std::vector<std::string>{
                "get https://example.test/dir/page.html",
                "set https://example.test/dir/page.html c=3; Path=/",
                "set https://example.test/dir/page.html 42"}),
            client().cookie_calls);
}

}  // namespace
}  // namespace blink
