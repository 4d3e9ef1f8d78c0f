#include "base/observer_list.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace base {
namespace {

class Observer : public CheckedObserver {
 public:
  virtual void OnEvent() = 0;
};

using List = ObserverList<Observer>;

// Records its name in a shared log and then runs an optional action, which
// is how the tests change the list from inside a notification.
class Recorder : public Observer {
 public:
  Recorder(std::string name, std::vector<std::string>* log)
      : name_(std::move(name)), log_(log) {}

  void OnEvent() override {
    log_->push_back(name_);
    if (action_)
      action_();
  }

  void set_action(std::function<void()> action) { action_ = std::move(action); }

 private:
  std::string name_;
  std::vector<std::string>* log_;
  std::function<void()> action_;
};

class ObserverListTest : public testing::Test {
 protected:
  void NotifyAll() {
    for (auto& observer : list_)
      observer.OnEvent();
  }

  std::vector<std::string> log_;
  Recorder a_{"a", &log_};
  Recorder b_{"b", &log_};
  Recorder c_{"c", &log_};
  Recorder d_{"d", &log_};
  List list_;
};

TEST_F(ObserverListTest, AddRemoveAndQuery) {
  EXPECT_TRUE(list_.empty());
  list_.AddObserver(&a_);
  list_.AddObserver(&b_);
  list_.AddObserver(&a_);  // Duplicate, ignored.
  list_.AddObserver(nullptr);
  EXPECT_TRUE(list_.HasObserver(&a_));
  EXPECT_FALSE(list_.HasObserver(&c_));
  EXPECT_FALSE(list_.HasObserver(nullptr));
  NotifyAll();
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), log_);

  list_.RemoveObserver(&c_);  // Not in the list; nothing happens.
  list_.RemoveObserver(&a_);
  EXPECT_FALSE(list_.HasObserver(&a_));
  log_.clear();
  NotifyAll();
  EXPECT_EQ((std::vector<std::string>{"b"}), log_);

  list_.Clear();
  EXPECT_TRUE(list_.empty());
}

TEST_F(ObserverListTest, RemovalDuringIteration) {
  struct Case {
    const char* description;
    // Which observer b removes while being notified.
    int removed;  // Index into a, b, c, d.
    std::vector<std::string> first_pass;
    std::vector<std::string> second_pass;
  };
  const Case cases[] = {
      {"self", 1, {"a", "b", "c", "d"}, {"a", "c", "d"}},
      {"earlier", 0, {"a", "b", "c", "d"}, {"b", "c", "d"}},
      {"next", 2, {"a", "b", "d"}, {"a", "b", "d"}},
      {"last", 3, {"a", "b", "c"}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    List list;
    log_.clear();
    Recorder* all[] = {&a_, &b_, &c_, &d_};
    for (Recorder* r : all)
      list.AddObserver(r);
    Recorder* removed = all[c.removed];
    b_.set_action([&list, removed] { list.RemoveObserver(removed); });

    for (auto& observer : list)
      observer.OnEvent();
    EXPECT_EQ(c.first_pass, log_);
    EXPECT_FALSE(list.HasObserver(removed));

    b_.set_action(nullptr);
    log_.clear();
    for (auto& observer : list)
      observer.OnEvent();
    EXPECT_EQ(c.second_pass, log_);
  }
}

TEST_F(ObserverListTest, RemovingEveryoneDuringIteration) {
  list_.AddObserver(&a_);
  list_.AddObserver(&b_);
  list_.AddObserver(&c_);
  a_.set_action([this] { list_.Clear(); });
  NotifyAll();
  EXPECT_EQ((std::vector<std::string>{"a"}), log_);
  EXPECT_TRUE(list_.empty());
}

TEST_F(ObserverListTest, AddedDuringIterationNotVisitedInThatPass) {
  list_.AddObserver(&a_);
  list_.AddObserver(&b_);
  a_.set_action([this] {
    list_.AddObserver(&c_);
    // Removing and re-adding moves an observer behind the running pass.
    list_.RemoveObserver(&b_);
    list_.AddObserver(&b_);
  });
  NotifyAll();
  EXPECT_EQ((std::vector<std::string>{"a"}), log_);

  a_.set_action(nullptr);
  log_.clear();
  NotifyAll();
  EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), log_);
}

TEST_F(ObserverListTest, NestedIteration) {
  list_.AddObserver(&a_);
  list_.AddObserver(&b_);
  list_.AddObserver(&c_);
  bool nested = false;
  b_.set_action([this, &nested] {
    if (nested)
      return;
    nested = true;
    // The inner pass starts after d was added, so it visits d. It removes
    // c, which the outer pass must then skip even though the inner pass
    // ends (and lets go of the list) first.
    list_.RemoveObserver(&c_);
    list_.AddObserver(&d_);
    NotifyAll();
  });
  NotifyAll();
  EXPECT_EQ((std::vector<std::string>{"a", "b", "a", "b", "d"}), log_);

  log_.clear();
  NotifyAll();
  EXPECT_EQ((std::vector<std::string>{"a", "b", "d"}), log_);
}

TEST_F(ObserverListTest, ListDestroyedDuringIteration) {
  auto list = std::make_unique<List>();
  list->AddObserver(&a_);
  list->AddObserver(&b_);
  a_.set_action([&list] { list.reset(); });
  for (auto& observer : *list)
    observer.OnEvent();
  EXPECT_EQ((std::vector<std::string>{"a"}), log_);
}

TEST(ObserverListCheckEmptyTest, EmptyAtDestructionIsFine) {
  std::vector<std::string> log;
  Recorder a("a", &log);
  ObserverList<Observer, /*check_empty=*/true> list;
  list.AddObserver(&a);
  for (auto& observer : list) {
    observer.OnEvent();
    list.RemoveObserver(&a);
  }
  EXPECT_TRUE(list.empty());
  EXPECT_EQ((std::vector<std::string>{"a"}), log);
}

}  // namespace
}  // namespace base
