#include "shell/common/desktop_name_variable.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "base/test_support/scoped_environment_variable.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

// The entry of `name` in the environment array itself.
char** EnvironmentSlot(const char* name) {
  const size_t length = strlen(name);
  for (char** entry = environ; *entry; ++entry) {
    if (strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
      return entry;
  }
  return nullptr;
}

TEST(DesktopNameVariableTest, SettingReplacesInPlaceWithoutMovingTheArray) {
  for (bool inherited : {false, true}) {
    SCOPED_TRACE(inherited ? "inherited" : "missing");
    base::test::ScopedEnvironmentVariable variable(
        "CHROME_DESKTOP",
        inherited ? std::optional<std::string>("from-parent.desktop")
                  : std::nullopt);
    ReserveDesktopNameVariable();
    // A missing variable exists now, empty; an inherited one is kept.
    ASSERT_TRUE(getenv("CHROME_DESKTOP"));
    EXPECT_EQ(inherited ? "from-parent.desktop" : "",
              std::string(getenv("CHROME_DESKTOP")));

    char** const array = environ;
    char** const slot = EnvironmentSlot("CHROME_DESKTOP");
    ASSERT_TRUE(slot);
    const char* const old_value = *slot;
    for (const char* name : {"first.desktop", "a-much-longer-name.desktop"}) {
      SetDesktopNameVariable(name);
      // What a reader on another thread may hold stays valid: the array,
      // the slot and the earlier string.
      EXPECT_EQ(array, environ);
      EXPECT_EQ(slot, EnvironmentSlot("CHROME_DESKTOP"));
      EXPECT_EQ(name, std::string(getenv("CHROME_DESKTOP")));
    }
    EXPECT_EQ(inherited ? "CHROME_DESKTOP=from-parent.desktop"
                        : "CHROME_DESKTOP=",
              std::string(old_value));
  }
}

}  // namespace
}  // namespace kestrune
