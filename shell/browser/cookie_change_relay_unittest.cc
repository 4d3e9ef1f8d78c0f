#include "shell/browser/cookie_change_relay.h"

#include <memory>
#include <string>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "content/public/browser/storage_partition.h"
#include "content/test_support/browser_task_environment.h"
#include "content/test_support/in_process_network_service.h"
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

  // A cookie written to the context's store in the network service, as
  // session.cookies.set writes one; waits for the store's answer and the
  // change notifications it sends.
  void StoreCookie(const std::string& name) {
    auto cookie = std::make_unique<network::mojom::CanonicalCookie>();
    cookie->name = name;
    cookie->value = "v";
    cookie->domain = "relay.test";
    cookie->path = "/";
    cookie->same_site = 1;
    auto options = std::make_unique<network::mojom::CookieOptions>();
    options->same_site_context = 3;
    base::RunLoop run_loop;
    context_->GetDefaultStoragePartition()
        ->GetCookieManagerForBrowserProcess()
        ->SetCanonicalCookie(std::move(cookie), "https://relay.test/",
                             std::move(options),
                             base::BindOnce(
                                 [](base::OnceClosure done, uint32_t reasons) {
                                   EXPECT_EQ(0u, reasons);
                                   std::move(done).Run();
                                 },
                                 run_loop.QuitClosure()));
    run_loop.Run();
    base::RunLoop().RunUntilIdle();
  }

  CookieChangeRelay* relay() { return context_->GetCookieChangeRelay(); }

  content::BrowserTaskEnvironment env_;
  content::ScopedInProcessNetworkService network_;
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

// The relay hears the store of its own context, but only from the first
// callback on: a context nobody asks about never starts the service.
TEST_F(CookieChangeRelayTest, ListensToItsStoreFromTheFirstCallbackOn) {
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(0, network_.starts());

  std::vector<std::string> heard;
  auto subscription = relay()->RegisterCookieChangeCallback(base::BindRepeating(
      [](std::vector<std::string>* heard,
         const network::mojom::CookieChangeInfo& change) {
        heard->push_back(change.cookie->name + "=" + change.cookie->value +
                         "/" + std::to_string(change.cause));
      },
      &heard));
  StoreCookie("a");
  EXPECT_EQ(1, network_.starts());
  // 0 is an insertion.
  EXPECT_EQ((std::vector<std::string>{"a=v/0"}), heard);

  // Another context's store is not this one's.
  KestruneBrowserContext* other = KestruneBrowserContext::From(
      std::string("relay-other-") +
          testing::UnitTest::GetInstance()->current_test_info()->name(),
      true);
  std::swap(context_, other);
  StoreCookie("b");
  std::swap(context_, other);
  EXPECT_EQ((std::vector<std::string>{"a=v/0"}), heard);
}

// After the service ends, the relay registers with the new one by itself
// while somebody listens; with nobody left, the service stays ended.
TEST_F(CookieChangeRelayTest, ListensAgainAfterTheServiceEndsOnlyWhileNeeded) {
  std::vector<std::string> heard;
  auto subscription = relay()->RegisterCookieChangeCallback(base::BindRepeating(
      [](std::vector<std::string>* heard,
         const network::mojom::CookieChangeInfo& change) {
        heard->push_back(change.cookie->name);
      },
      &heard));
  StoreCookie("before");
  network_.Crash();
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(2, network_.starts());
  StoreCookie("after");
  EXPECT_EQ((std::vector<std::string>{"before", "after"}), heard);

  subscription.reset();
  network_.Crash();
  base::RunLoop().RunUntilIdle();
  EXPECT_EQ(2, network_.starts());
  EXPECT_EQ(nullptr, network_.service());
}

}  // namespace
}  // namespace kestrune
