#include "shell/browser/kestrune_browser_client.h"

#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/test_support/scoped_environment_variable.h"
#include "chrome/common/chrome_paths.h"
#include "content/public/common/content_paths.h"
#include "gtest/gtest.h"

namespace kestrune {
namespace {

// Runs with a browser command line of its own and a user-data directory
// of its own, and puts the previous ones back.
class KestruneBrowserClientSwitchesTest : public testing::Test {
 protected:
  void SetUp() override {
    content::RegisterPathProvider();
    initialized_here_ = !base::CommandLine::InitializedForCurrentProcess();
    if (initialized_here_)
      base::CommandLine::Init(0, nullptr);
    saved_argv_ = base::CommandLine::ForCurrentProcess()->argv();
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    ASSERT_TRUE(
        base::PathService::Override(chrome::DIR_USER_DATA, dir_.GetPath()));
  }
  void TearDown() override {
    base::PathService::RemoveOverrideForTests(chrome::DIR_USER_DATA);
    base::CommandLine::ForCurrentProcess()->InitFromArgv(saved_argv_);
    if (initialized_here_)
      base::CommandLine::Reset();
  }

  base::ScopedTempDir dir_;

 private:
  bool initialized_here_ = false;
  std::vector<std::string> saved_argv_;
};

TEST_F(KestruneBrowserClientSwitchesTest, EachChildKindGetsItsSwitches) {
  base::CommandLine::ForCurrentProcess()->InitFromArgv(
      {"kestrune", "--standard-schemes=app,store", "--cors-schemes=app",
       "--enable-sandbox", "--lang=fr", "--code-cache-schemes="});
  base::test::ScopedEnvironmentVariable profile("KESTRUNE_PROFILE_INIT_SCRIPTS", "");
  const std::string user_data = "--user-data-dir=" + dir_.GetPath().value();

  struct Case {
    const char* type;
    std::vector<std::string> added;
  } cases[] = {
      {"utility",
       {user_data, "--standard-schemes=app,store", "--enable-sandbox",
        "--cors-schemes=app", "--code-cache-schemes"}},
      {"renderer",
       {user_data, "--standard-schemes=app,store", "--enable-sandbox",
        "--cors-schemes=app", "--code-cache-schemes",
        "--profile-kestrune-init"}},
      {"gpu-process", {user_data}},
      {"zygote", {}},
  };
  KestruneBrowserClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string type = std::string("--type=") + c.type;
    base::CommandLine command_line(base::CommandLine::StringVector{
        base::PathService::CheckedGet(base::FILE_EXE).value(), type});
    client.AppendExtraCommandLineSwitches(&command_line, 1);
    std::vector<std::string> added = command_line.argv();
    added.erase(added.begin(), added.begin() + 2);
    EXPECT_EQ(c.added, added);
  }
}

}  // namespace
}  // namespace kestrune
