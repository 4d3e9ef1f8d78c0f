#include "base/supports_user_data.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace base {
namespace {

// Records its destruction in a shared log.
class LoggingData : public SupportsUserData::Data {
 public:
  LoggingData(int tag, std::vector<int>* deleted)
      : tag_(tag), deleted_(deleted) {}
  ~LoggingData() override { deleted_->push_back(tag_); }
  int tag() const { return tag_; }

 private:
  const int tag_;
  std::vector<int>* const deleted_;
};

constexpr char kKeyA[] = "a";
constexpr char kKeyB[] = "b";

int TagAt(const SupportsUserData& owner, const void* key) {
  auto* data = static_cast<LoggingData*>(owner.GetUserData(key));
  return data ? data->tag() : 0;
}

TEST(SupportsUserDataTest, RecordsAreKeyedReplacedAndOwned) {
  std::vector<int> deleted;
  {
    SupportsUserData owner;
    EXPECT_EQ(owner.GetUserData(kKeyA), nullptr);

    owner.SetUserData(kKeyA, std::make_unique<LoggingData>(1, &deleted));
    owner.SetUserData(kKeyB, std::make_unique<LoggingData>(2, &deleted));
    EXPECT_EQ(TagAt(owner, kKeyA), 1);
    EXPECT_EQ(TagAt(owner, kKeyB), 2);

    // Keys are addresses: an equal text elsewhere is another key.
    static const char kOtherA[] = "a";
    EXPECT_EQ(owner.GetUserData(kOtherA), nullptr);

    // Replacing deletes the earlier record at once, and only that one.
    owner.SetUserData(kKeyA, std::make_unique<LoggingData>(3, &deleted));
    EXPECT_EQ(deleted, std::vector<int>{1});
    EXPECT_EQ(TagAt(owner, kKeyA), 3);

    // Null removes.
    owner.SetUserData(kKeyB, nullptr);
    EXPECT_EQ(deleted, (std::vector<int>{1, 2}));
    EXPECT_EQ(owner.GetUserData(kKeyB), nullptr);
  }
  // The owner deletes what is left with itself.
  EXPECT_EQ(deleted, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace base
