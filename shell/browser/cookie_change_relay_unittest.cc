#include "shell/browser/cookie_change_relay.h"

#include <memory>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "content/public/browser/storage_partition.h"
#include "content/test_support/browser_task_environment.h"
#include "gtest/gtest.h"
#include "shell/browser/kestrune_browser_context.h"

namespace kestrune {
namespace {

class CookieChangeRelayTest : public testing::Test {
 protected:
  void SetUp() override {
    context_ = KestruneBrowserContext::From(
        std::string("relay-") + testing::UnitTest::GetInstance()->current_test_info()->name(),
        true);
  }

  // A change as the network service reports one.
  void SetCookie(const std::string& name) {
    auto change = std::make_unique<network::mojom::CookieChangeInfo>();
    change->cookie = std::make_unique<network::mojom::CanonicalCookie>();
    change->cookie->name = name;
    change->cookie->value = "1";
    change->cookie->domain = "relay.test";
    change->cookie->path = "/";
    relay()->OnCookieChange(std::move(change));
  }

  CookieChangeRelay* relay() { return context_->GetCookieChangeRelay(); }

  content::BrowserTaskEnvironment env_;
  KestruneBrowserContext* context_ = nullptr;
};

TEST_F(CookieChangeRelayTest, CallbacksInOrderAndCancelledOnesNoMore) {
  std::vector<std::string> calls;
  std::unique_ptr<CookieChangeRelay::Subscription> first, second, late;
  auto record = [&](const char* who) {
    return base::BindRepeating(
        [](std::vector<std::string>* calls, const char* who,
           const network::mojom::CookieChangeInfo& change) {
          calls->push_back(std::string(who) + ":" + change.cookie->name);
        },
        &calls, who);
  };
  // The first cancels itself and adds another, which the same pass reaches.
  first = relay()->RegisterCookieChangeCallback(base::BindRepeating(
      [](std::vector<std::string>* calls, std::unique_ptr<CookieChangeRelay::Subscription>* self,
         std::unique_ptr<CookieChangeRelay::Subscription>* late, CookieChangeRelay* relay,
         base::RepeatingCallback<void(const network::mojom::CookieChangeInfo&)> later,
         const network::mojom::CookieChangeInfo& change) {
        calls->push_back("first:" + change.cookie->name);
        self->reset();
        *late = relay->RegisterCookieChangeCallback(later);
      },
      &calls, &first, &late, relay(), record("late")));
  second = relay()->RegisterCookieChangeCallback(record("second"));

  SetCookie("a");
  EXPECT_EQ((std::vector<std::string>{"first:a", "second:a", "late:a"}), calls);
  calls.clear();
  SetCookie("b");
  EXPECT_EQ((std::vector<std::string>{"second:b", "late:b"}), calls);
  calls.clear();
  second.reset();
  late.reset();
  // With no callback left, changes go nowhere.
  SetCookie("c");
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace kestrune
