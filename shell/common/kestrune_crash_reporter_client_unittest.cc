/*
 * Tests the crash reporter client and the stored client id against a temporary directory. The
 * client instance, the path override, the installed client pointer and the cached id are all
 * process-wide, so the fixture resets the last three around each test. Options set on the client
 * itself are not reset by the fixture; a test that changes them has to put them back.
 */
#include "shell/common/kestrune_crash_reporter_client.h"

#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/test_support/scoped_environment_variable.h"
#include "base/uuid.h"
#include "crash/crash_reporter_client.h"
#include "gtest/gtest.h"
#include "shell/common/kestrune_paths.h"
#include "shell/common/kestrune_version.h"

namespace kestrune {
namespace {

using ScopedEnv = base::test::ScopedEnvironmentVariable;

class CrashReporterClientTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_dir_.CreateUniqueTempDir());
    // An id cached by earlier code in the same process would keep GetClientId() from looking at
    // this test's directory.
    crash_reporter::ResetClientIdForTesting();
  }
  void TearDown() override {
    base::PathService::RemoveOverrideForTests(DIR_CRASH_DUMPS);
    // Create() installs the client for the whole process, so it is detached again here.
    crash_reporter::SetCrashReporterClient(nullptr);
    crash_reporter::ResetClientIdForTesting();
  }
  // A failed ASSERT leaves just this helper, not the test that called it.
  void UseDumpDir(const base::FilePath& dir) {
    ASSERT_TRUE(base::CreateDirectory(dir));
    ASSERT_TRUE(base::PathService::Override(DIR_CRASH_DUMPS, dir));
  }

  base::ScopedTempDir temp_dir_;
};

TEST_F(CrashReporterClientTest, ReportingProcessTypes) {
  KestruneCrashReporterClient* client = KestruneCrashReporterClient::Get();
  for (const char* type :
       {"renderer", "ppapi", "zygote", "gpu-process", "utility", "node"}) {
    EXPECT_TRUE(client->EnableBreakpadForProcess(type)) << type;
  }
  // "Renderer" and "nodes" show that case counts and that a longer word starting with a listed
  // type does not match.
  for (const char* type : {"", "browser", "relauncher", "Renderer", "nodes"})
    EXPECT_FALSE(client->EnableBreakpadForProcess(type)) << type;
}

TEST_F(CrashReporterClientTest, ProductAnnotationsWinOverGlobalOnes) {
  KestruneCrashReporterClient* client = KestruneCrashReporterClient::Get();
  client->SetGlobalAnnotations(
      {{"prod", "mine"}, {"ver", "9"}, {"_productName", "App"}});
  std::map<std::string, std::string> annotations = {{"_productName", "old"},
                                                    {"keep", "1"}};
  // Four outcomes meet here: "_productName" goes from "old" to "App", "keep" is untouched, and
  // "prod" and "ver" lose their global values to the built-in ones.
  client->GetProcessSimpleAnnotations(&annotations);
  // Clears the shared instance for later tests; `annotations` already has its own copies.
  client->SetGlobalAnnotations({});
  EXPECT_EQ(
      (std::map<std::string, std::string>{{"_productName", "App"},
                                          {"keep", "1"},
                                          {"prod", "Kestrune"},
                                          {"ver", KESTRUNE_VERSION_STRING}}),
      annotations);
}

TEST_F(CrashReporterClientTest, DumpLocationVariableMovesTheDirectory) {
  const base::FilePath dumps = temp_dir_.GetPath().Append("dumps");
  {
    // The variable needs to be set just while Create() runs, because the override it makes
    // outlasts the variable.
    ScopedEnv env("BREAKPAD_DUMP_LOCATION", dumps.value());
    KestruneCrashReporterClient::Create();
  }
  EXPECT_EQ(KestruneCrashReporterClient::Get(),
            crash_reporter::GetCrashReporterClient());
  base::FilePath path;
  ASSERT_TRUE(base::PathService::Get(DIR_CRASH_DUMPS, &path));
  EXPECT_EQ(dumps, path);
  // Only overridden, not created...
  EXPECT_FALSE(base::PathExists(dumps));
  // ...until the crash reporter asks for it.
  base::FilePath location;
  ASSERT_TRUE(
      KestruneCrashReporterClient::Get()->GetCrashDumpLocation(&location));
  EXPECT_EQ(dumps, location);
  EXPECT_TRUE(base::DirectoryExists(dumps));
  // The client id follows.
  const std::string id = crash_reporter::GetClientId();
  std::string stored;
  ASSERT_TRUE(base::ReadFileToString(dumps.Append("client_id"), &stored));
  EXPECT_EQ(id, stored);
}

TEST_F(CrashReporterClientTest, EmptyDumpLocationVariableIsIgnored) {
  // Set but empty is a different case from unset: GetVar() can find the variable, and the
  // emptiness check has to reject it.
  ScopedEnv env("BREAKPAD_DUMP_LOCATION", "");
  KestruneCrashReporterClient::Create();
  EXPECT_FALSE(base::PathService::IsOverriddenForTesting(DIR_CRASH_DUMPS));
}

TEST_F(CrashReporterClientTest, DumpLocationFailsWhenItCannotBeCreated) {
  const base::FilePath file = temp_dir_.GetPath().Append("a-file");
  ASSERT_TRUE(base::WriteFile(file, "x"));
  // The parent of "d" is a regular file, so creating the directory must fail.
  ASSERT_TRUE(base::PathService::Override(DIR_CRASH_DUMPS, file.Append("d")));
  base::FilePath location;
  EXPECT_FALSE(
      KestruneCrashReporterClient::Get()->GetCrashDumpLocation(&location));
}

// A file that is not exactly 36 bytes long is replaced by a new id.
class CrashReporterClientIdTest
    : public CrashReporterClientTest,
      public testing::WithParamInterface<std::optional<std::string>> {};

// Follows one id through generation, storage, the cache and a fresh read, starting from a file
// that is missing or has the wrong length.
TEST_P(CrashReporterClientIdTest, NewIdIsCreatedOnceAndKept) {
  const base::FilePath dir = temp_dir_.GetPath().Append("dumps");
  UseDumpDir(dir);
  const base::FilePath file = dir.Append("client_id");
  if (GetParam()) {
    ASSERT_TRUE(base::WriteFile(file, *GetParam()));
  }

  const std::string id = crash_reporter::GetClientId();
  EXPECT_TRUE(base::Uuid::ParseLowercase(id).is_valid()) << id;
  // A parameter without a value compares unequal to any string, so this also holds for the missing
  // file.
  EXPECT_NE(GetParam(), id);
  std::string stored;
  ASSERT_TRUE(base::ReadFileToString(file, &stored));
  EXPECT_EQ(id, stored);
  EXPECT_EQ(id, crash_reporter::GetClientId());
  // A new process reads it back.
  crash_reporter::ResetClientIdForTesting();
  EXPECT_EQ(id, crash_reporter::GetClientId());
}

// No file, one byte too short, one byte too long, and an empty file.
INSTANTIATE_TEST_SUITE_P(CrashIds,
                         CrashReporterClientIdTest,
                         testing::Values(std::nullopt,
                                         std::string(35, 'a'),
                                         std::string(37, 'b'),
                                         std::string()));

TEST_F(CrashReporterClientTest, ExistingIdOf36BytesIsUsedAsIs) {
  const base::FilePath dir = temp_dir_.GetPath().Append("dumps");
  UseDumpDir(dir);
  const std::string odd = "ABCDEFGHIJKLMNOPQRSTUVWXYZ-0123456789";
  ASSERT_EQ(37u, odd.size());
  // Dropping the "A" leaves 36 of the 37 characters. The upper-case letters make it no lowercase
  // UUID, so the test would fail if the content were validated.
  const std::string id = odd.substr(1);  // Any 36 bytes will do.
  ASSERT_TRUE(base::WriteFile(dir.Append("client_id"), id));
  EXPECT_EQ(id, crash_reporter::GetClientId());
}

}  // namespace
}  // namespace kestrune
