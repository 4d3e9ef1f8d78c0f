/*
 * Checks that Contains() picks a suitable lookup for sequences, arrays, maps, sets and strings,
 * and that NoDestructor leaves its object undestroyed. The second part observes destruction
 * through a flag owned by the test.
 */
#include "base/containers/contains.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/no_destructor.h"

namespace base {
namespace {

TEST(ContainsTest, UsesTheRightLookup) {
  const std::vector<int> vec = {1, 2, 3};
  EXPECT_TRUE(Contains(vec, 2));
  EXPECT_FALSE(Contains(vec, 4));
  const int array[] = {5, 6};
  // A built-in array has no member functions, so this takes the linear search at the end of the
  // overload.
  EXPECT_TRUE(Contains(array, 6));

  // Maps are searched by key, not by value.
  const std::map<std::string, int> map = {{"a", 10}};
  EXPECT_TRUE(Contains(map, "a"));
  EXPECT_FALSE(Contains(map, "10"));
  const std::unordered_map<int, int> umap = {{1, 2}};
  EXPECT_TRUE(Contains(umap, 1));
  // 2 is the mapped value under key 1, so it must not be found.
  EXPECT_FALSE(Contains(umap, 2));
  EXPECT_TRUE(Contains(std::set<int>{7}, 7));

  // Strings look for substrings and characters.
  const std::string text = "hello world";
  EXPECT_TRUE(Contains(text, "lo w"));
  EXPECT_TRUE(Contains(text, 'w'));
  EXPECT_FALSE(Contains(text, "worlds"));
  EXPECT_TRUE(Contains(std::string_view("abc"), "bc"));

  struct Item {
    int id;
  };
  const std::vector<Item> items = {{1}, {9}};
  EXPECT_TRUE(Contains(items, 9, &Item::id));
  EXPECT_FALSE(Contains(items, 2, &Item::id));
}

// Reports its destruction by writing through the given pointer, so the bool must outlive the
// object.
struct DestructionFlag {
  explicit DestructionFlag(bool* destroyed) : destroyed(destroyed) {}
  ~DestructionFlag() { *destroyed = true; }
  bool* destroyed;
};

TEST(NoDestructorTest, NeverRunsTheDestructor) {
  // Declared outside the inner block so it can still be read after the holder's scope has ended.
  bool destroyed = false;
  {
    NoDestructor<DestructionFlag> holder(&destroyed);
    EXPECT_EQ(&destroyed, holder->destroyed);
  }
  EXPECT_FALSE(destroyed);

  static NoDestructor<std::string> text("kept");
  text->append("!");
  EXPECT_EQ("kept!", *text);
}

}  // namespace
}  // namespace base
