#include "base/functional/callback_list.h"

#include <memory>
#include <string>

#include "base/functional/bind.h"
#include "gtest/gtest.h"

namespace base {
namespace {

TEST(CallbackListTest, SubscriptionsDecideWhoRunsEvenDuringANotice) {
  RepeatingCallbackList<void(int)> list;
  std::string ran;
  CallbackListSubscription first = list.Add(BindRepeating(
      [](std::string* ran, int n) { *ran += "a" + std::to_string(n); }, &ran));
  CallbackListSubscription second;
  CallbackListSubscription added;
  // The middle callback removes the last one and adds another while the
  // list notifies: the removed one does not run, the added one only later.
  CallbackListSubscription remover = list.Add(BindRepeating(
      [](std::string* ran, CallbackListSubscription* second,
         CallbackListSubscription* added,
         RepeatingCallbackList<void(int)>* list, int n) {
        *ran += "b";
        second->Reset();
        if (!*added) {
          *added = list->Add(BindRepeating(
              [](std::string* ran, int) { *ran += "new"; }, ran));
        }
      },
      &ran, &second, &added, &list));
  second = list.Add(
      BindRepeating([](std::string* ran, int) { *ran += "c"; }, &ran));

  list.Notify(1);
  EXPECT_EQ("a1b", ran);
  ran.clear();
  list.Notify(2);
  EXPECT_EQ("a2bnew", ran);

  ran.clear();
  first.Reset();
  remover.Reset();
  added.Reset();
  list.Notify(3);
  EXPECT_EQ("", ran);
  EXPECT_TRUE(list.empty());
}

TEST(CallbackListTest, ASubscriptionMayOutliveItsList) {
  CallbackListSubscription kept;
  {
    RepeatingCallbackList<void()> list;
    kept = list.Add(BindRepeating([] {}));
    EXPECT_FALSE(list.empty());
  }
  kept.Reset();  // Must not touch the list that is gone.
  EXPECT_FALSE(static_cast<bool>(kept));
}

}  // namespace
}  // namespace base
