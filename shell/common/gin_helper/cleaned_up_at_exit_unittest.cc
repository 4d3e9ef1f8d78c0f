#include "shell/common/gin_helper/cleaned_up_at_exit.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace gin_helper {
namespace {

using ::testing::ElementsAre;

// Notes its deletion in `log`; optionally makes another object from its
// destructor.
class Recorded : public CleanedUpAtExit {
 public:
  Recorded(std::string name,
           std::vector<std::string>* log,
           bool spawn_on_delete = false)
      : name_(std::move(name)), log_(log), spawn_on_delete_(spawn_on_delete) {}
  ~Recorded() override {
    log_->push_back(name_);
    if (spawn_on_delete_)
      new Recorded(name_ + "'s child", log_);
  }

 private:
  const std::string name_;
  std::vector<std::string>* const log_;
  const bool spawn_on_delete_;
};

// Each test deletes what it registered, so the list is empty between tests.
using CleanedUpAtExitTest = testing::Test;

TEST_F(CleanedUpAtExitTest, DeletesTheLastRegisteredFirst) {
  std::vector<std::string> log;
  new Recorded("1", &log);
  new Recorded("2", &log);
  new Recorded("3", &log);
  CleanedUpAtExit::RunCleanup();
  EXPECT_THAT(log, ElementsAre("3", "2", "1"));
  // Nothing is left for a second run.
  CleanedUpAtExit::RunCleanup();
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(CleanedUpAtExitTest, ObjectsDeletedEarlierLeaveTheList) {
  std::vector<std::string> log;
  new Recorded("1", &log);
  auto* second = new Recorded("2", &log);
  new Recorded("3", &log);
  delete second;
  CleanedUpAtExit::RunCleanup();
  EXPECT_THAT(log, ElementsAre("2", "3", "1"));
}

TEST_F(CleanedUpAtExitTest, ObjectsMadeDuringTheWalkAreDeletedToo) {
  std::vector<std::string> log;
  new Recorded("1", &log);
  new Recorded("2", &log, /*spawn_on_delete=*/true);
  CleanedUpAtExit::RunCleanup();
  EXPECT_THAT(log, ElementsAre("2", "2's child", "1"));
}

}  // namespace
}  // namespace gin_helper
