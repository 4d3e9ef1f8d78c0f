#include "shell/browser/api/kestrune_api_app.h"

#include <optional>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/path_service.h"
#include "chrome/common/chrome_paths.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/common/gin_helper/cleaned_up_at_exit.h"
#include "shell/common/gin_helper/test_support/emitter_v8_test.h"
#include "shell/common/kestrune_command_line.h"
#include "shell/common/kestrune_paths.h"

namespace kestrune::api {
namespace {

TEST(AppTest, CountryCodeFromLocaleName) {
  struct Case {
    const char* locale;
    const char* expected;
  } cases[] = {
      {"en_US.UTF-8", "US"},  {"de_DE", "DE"},   {"pt_BR@latin", ""},
      {"C", ""},              {"POSIX", ""},     {"C.UTF-8", ""},
      {"en_", ""},            {"en", ""},        {"", ""},
      {"sr_RSX.UTF-8", ""},   {"ca_ES.UTF-8@valencia", "ES"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, App::CountryCodeFromLocaleName(c.locale)) << c.locale;
}

TEST(AppTest, PathNamesAreExactAndShareKeys) {
  EXPECT_EQ(chrome::DIR_USER_DATA, App::GetPathKey("userData"));
  EXPECT_EQ(DIR_APP_DATA, App::GetPathKey("appData"));
  EXPECT_EQ(chrome::DIR_POSIX_CACHE, App::GetPathKey("cache"));
  EXPECT_EQ(DIR_CRASH_DUMPS, App::GetPathKey("crashDumps"));
  EXPECT_EQ(base::DIR_TEMP, App::GetPathKey("temp"));
  EXPECT_EQ(App::GetPathKey("desktop"), App::GetPathKey("userDesktop"));
  for (const char* unknown : {"Home", "userdata", "", "video", "videos "})
    EXPECT_EQ(std::nullopt, App::GetPathKey(unknown)) << unknown;
}

TEST(AppTest, RelaunchArguments) {
  // libuv keeps the argument memory for the process title: it must live
  // as long as the process, as main's does.
  static char arg0[] = "/opt/app/kestrune";
  static char arg1[] = "--flag";
  static char arg2[] = "app";
  static char* argv[] = {arg0, arg1, arg2};
  KestruneCommandLine::Init(3, argv);
  base::FilePath exe;
  ASSERT_TRUE(base::PathService::Get(base::FILE_EXE, &exe));

  // Neither key: the command line the process started with.
  EXPECT_THAT(App::RelaunchArguments(std::nullopt, std::nullopt),
              testing::ElementsAre("/opt/app/kestrune", "--flag", "app"));
  // Only args: this executable, then exactly those arguments.
  EXPECT_THAT(App::RelaunchArguments(
                  std::nullopt, std::vector<std::string>{"a", "---", "b"}),
              testing::ElementsAre(exe.value(), "a", "---", "b"));
  // An empty execPath also means this executable.
  EXPECT_THAT(App::RelaunchArguments(base::FilePath(),
                                     std::vector<std::string>{}),
              testing::ElementsAre(exe.value()));
  EXPECT_THAT(App::RelaunchArguments(base::FilePath("/bin/other"),
                                     std::nullopt),
              testing::ElementsAre("/bin/other"));
}

using AppLifetimeTest = gin_helper::test::EmitterV8Test;

// The app object holds handles of the environment that made it; a later
// environment in the same process must neither find it nor its app path.
TEST_F(AppLifetimeTest, TheAppGoesWithTheEnvironmentThatMadeIt) {
  {
    v8::HandleScope scope(isolate());
    gin::Handle<App> app = App::Create(isolate());
    ASSERT_FALSE(app.IsEmpty());
    EXPECT_EQ(app.get(), App::Get());
    EXPECT_EQ(app.get(), App::Create(isolate()).get());
    gin_helper::CleanedUpAtExit::RunCleanup();
  }
  EXPECT_EQ(nullptr, App::Get());
}

}  // namespace
}  // namespace kestrune::api
