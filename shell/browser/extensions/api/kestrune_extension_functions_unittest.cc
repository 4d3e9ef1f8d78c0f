/*
 * Checks the icon URL text for two sets of arguments, and that the function table and the lookup
 * by name agree.
 */
#include "shell/browser/extensions/api/kestrune_extension_functions.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(ExtensionIconURLTest, FollowsThePattern) {
  struct {
    int size;
    int match;
    bool grayscale;
    // The two cases differ in the tail: with grayscale false the URL ends at "/16/1", with no
    // query at all.
    const char* expected;
  } cases[] = {
      {32, 0, true,
       "chrome://extension-icon/abcdefghijklmnopabcdefghijklmnop/32/0?grayscale=true"},
      {16, 1, false, "chrome://extension-icon/abcdefghijklmnopabcdefghijklmnop/16/1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetExtensionIconURL("abcdefghijklmnopabcdefghijklmnop", c.size, c.match,
                                  c.grayscale),
              c.expected);
  }
}

TEST(ExtensionFunctionTableTest, EveryNameMakesAFreshFunctionAndTabsCSSHasNone) {
  for (const auto& entry : KestruneExtensionFunctionTable()) {
    scoped_refptr<extensions::ExtensionFunction> first =
        NewKestruneExtensionFunction(entry.name);
    scoped_refptr<extensions::ExtensionFunction> second =
        NewKestruneExtensionFunction(entry.name);
    // ASSERT rather than EXPECT, because first is dereferenced below.
    ASSERT_TRUE(first) << entry.name;
    // Both references are still held here, so equal pointers could not come from a freed address
    // being reused.
    EXPECT_NE(first.get(), second.get()) << entry.name;
    EXPECT_EQ(first->name(), entry.name);
  }
  EXPECT_FALSE(NewKestruneExtensionFunction("tabs.insertCSS"));
  EXPECT_FALSE(NewKestruneExtensionFunction("tabs.removeCSS"));
  EXPECT_FALSE(NewKestruneExtensionFunction("browserAction.setTitle"));
}

}  // namespace
}  // namespace kestrune
