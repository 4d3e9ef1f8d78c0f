#include "shell/browser/web_view_manager.h"

#include <memory>
#include <string>
#include <vector>

#include "content/public/browser/web_contents.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"
#include "shell/browser/kestrune_browser_context.h"

namespace kestrune {
namespace {

class WebViewManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    context_ = KestruneBrowserContext::From(
        testing::UnitTest::GetInstance()->current_test_info()->name(), true);
  }

  std::unique_ptr<content::WebContents> Page() {
    content::WebContents::CreateParams params;
    params.browser_context = context_;
    return content::WebContents::Create(params);
  }

  // The guests of `embedder` the walk visits, by the index of each in
  // `pages`, stopping at `stop_at` (-2: never).
  std::vector<int> Walk(content::WebContents* embedder,
                        const std::vector<content::WebContents*>& pages,
                        int stop_at,
                        bool* stopped) {
    std::vector<int> visited;
    *stopped = WebViewManager::GetWebViewManager(embedder)->ForEachGuest(
        embedder, [&](content::WebContents* guest) {
          // -1 for a page that is not (or no longer) one of `pages`.
          int index = -1;
          for (size_t i = 0; i < pages.size(); ++i) {
            if (pages[i] == guest)
              index = static_cast<int>(i);
          }
          visited.push_back(index);
          return index >= 0 && index == stop_at;
        });
    return visited;
  }

  content::BrowserTaskEnvironment env_;
  KestruneBrowserContext* context_ = nullptr;
};

TEST_F(WebViewManagerTest, WalksAnEmbeddersLiveGuestsByAscendingId) {
  auto embedder = Page();
  auto other_embedder = Page();
  std::vector<std::unique_ptr<content::WebContents>> guests;
  for (int i = 0; i < 4; ++i)
    guests.push_back(Page());
  std::vector<content::WebContents*> pages;
  for (const auto& guest : guests)
    pages.push_back(guest.get());

  WebViewManager* manager = WebViewManager::GetWebViewManager(embedder.get());
  ASSERT_NE(manager, nullptr);
  // The context's one manager, whichever of its pages asks.
  EXPECT_EQ(WebViewManager::GetWebViewManager(guests[0].get()), manager);
  // Added out of order; one of another embedder; one id re-used.
  manager->AddGuest(30, embedder.get(), pages[2]);
  manager->AddGuest(10, embedder.get(), pages[0]);
  manager->AddGuest(20, other_embedder.get(), pages[1]);
  manager->AddGuest(40, embedder.get(), pages[1]);
  manager->AddGuest(40, embedder.get(), pages[3]);

  struct Case {
    const char* name;
    int stop_at;
    std::vector<int> visited;
    bool stopped;
  };
  const Case cases[] = {
      {"the whole walk", -2, {0, 2, 3}, false},
      {"stops at the first true", 2, {0, 2}, true},
      {"the last one stops it", 3, {0, 2, 3}, true},
  };
  for (const Case& c : cases) {
    bool stopped = false;
    EXPECT_EQ(Walk(embedder.get(), pages, c.stop_at, &stopped), c.visited)
        << c.name;
    EXPECT_EQ(stopped, c.stopped) << c.name;
  }

  // A removed guest and a guest whose page went are left out; an unknown
  // id removes nothing.
  manager->RemoveGuest(10);
  manager->RemoveGuest(99);
  pages[2] = nullptr;
  guests[2].reset();
  bool stopped = true;
  EXPECT_EQ(Walk(embedder.get(), pages, -2, &stopped), std::vector<int>({3}));
  EXPECT_FALSE(stopped);
  EXPECT_EQ(Walk(other_embedder.get(), pages, -2, &stopped),
            std::vector<int>({1}));
  EXPECT_FALSE(manager->CanGuestsShareRenderer());
}

}  // namespace
}  // namespace kestrune
