#include "blink/renderer/core/layout/property_names.h"

#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "gtest/gtest.h"

namespace blink {
namespace {

// Names get distinct numbers, the same text the same number wherever it
// is held, and once the numbers run out new names get none while the
// known ones keep theirs. (On a thread of its own: the numbers are the
// thread's.)
TEST(PropertyNamesTest, NumbersFollowTheTextUpToTheLimit) {
  std::thread([] {
    std::set<uint32_t> seen;
    for (size_t i = 0; i < kMaxPropertyNames; ++i) {
      const std::string name = "--n" + std::to_string(i);
      const uint32_t id = InternPropertyName(name.c_str());
      ASSERT_NE(0u, id) << name;
      ASSERT_TRUE(seen.insert(id).second) << name;
    }
    // Asked again from other buffers, and from one buffer whose text
    // changes in place.
    char buffer[32];
    for (size_t i = 0; i < kMaxPropertyNames; i += 97) {
      const std::string name = "--n" + std::to_string(i);
      const std::string copy = name;
      snprintf(buffer, sizeof(buffer), "%s", name.c_str());
      const uint32_t id = InternPropertyName(copy.c_str());
      EXPECT_EQ(id, InternPropertyName(buffer)) << name;
      EXPECT_EQ(id, InternPropertyName(std::string_view(name))) << name;
      // A view of the name inside a longer text.
      const std::string longer = name + "-suffix";
      EXPECT_EQ(id, InternPropertyName(std::string_view(longer).substr(0, name.size())))
          << name;
      snprintf(buffer, sizeof(buffer), "--n%zu", i + 1);
      EXPECT_NE(id, InternPropertyName(buffer)) << name;
      EXPECT_EQ(InternPropertyName(("--n" + std::to_string(i + 1)).c_str()),
                InternPropertyName(buffer));
    }
    EXPECT_EQ(0u, InternPropertyName("--beyond"));
    EXPECT_EQ(0u, InternPropertyName("color"));
    EXPECT_NE(0u, InternPropertyName("--n0"));
    EXPECT_NE(InternPropertyName("--n0"), InternPropertyName("--n1"));
  }).join();
}

}  // namespace
}  // namespace blink
