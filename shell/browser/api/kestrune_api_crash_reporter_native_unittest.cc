/*
 * Tests the native crash reporter functions in three ways. A table of option cases runs through
 * ResolveStartOptions(), which needs no process state. Starting and crashing happen in a child
 * process, because a start lasts as long as its process, and the parent then reads the dump left
 * behind. The report list is tested in the parent on a dump directory made by hand. The parent
 * must not start crash reporting itself, since one test relies on the handler being unknown there.
 */
#include "shell/browser/api/kestrune_api_crash_reporter_native.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "crash/crash_dump.h"
#include "crash/test_support/crash_test_util.h"
#include "gtest/gtest.h"
#include "shell/common/kestrune_paths.h"

namespace kestrune::api::crash_reporter {
namespace {

using ::crash_reporter::CrashDump;
using ::crash_reporter::test::kChildSetupFailed;
using ::crash_reporter::test::ListDumps;
using ::crash_reporter::test::RunInChild;

// --- start() options
// ----------------------------------------------------------

struct OptionsCase {
  // Also becomes the suffix of the test's name, so it must be unique and made of letters, digits
  // and underscores.
  const char* name;
  StartOptions options;
  bool ok;
  // Compared only when `ok` is false; the two fields after it only when `ok` is true.
  std::string error;
  bool deprecated = false;
  StringMap global_annotations = {};
};

// Begins with options that resolve and applies one case's change. The address is needed for that:
// `upload_to_server` defaults to true, and uploading without an address fails.
StartOptions Options(std::function<void(StartOptions&)> change) {
  StartOptions options;
  options.submit_url = "http://127.0.0.1/submit";
  change(options);
  return options;
}

// googletest finds this through the argument's type and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const OptionsCase& c, std::ostream* os) {
  *os << c.name;
}

class CrashReporterStartOptionsTest
    : public testing::TestWithParam<OptionsCase> {};

TEST_P(CrashReporterStartOptionsTest, Resolves) {
  const OptionsCase& c = GetParam();
  StartArguments arguments;
  std::string error;
  // Not empty at first, so the cases without a deprecation also prove that the function clears it.
  std::string deprecation = "stale";
  EXPECT_EQ(c.ok, ResolveStartOptions(c.options, "Default App", "1.0",
                                      &arguments, &error, &deprecation));
  if (!c.ok) {
    EXPECT_EQ(c.error, error);
    // A failed call does not fill `arguments`, so there is nothing more to compare.
    return;
  }
  EXPECT_EQ(c.deprecated ? kUncompressedUploadDeprecation : "", deprecation);
  EXPECT_EQ(c.global_annotations, arguments.global_annotations);
  EXPECT_EQ(c.options.submit_url, arguments.submit_url);
  EXPECT_EQ(c.options.upload_to_server, arguments.upload_to_server);
}

INSTANTIATE_TEST_SUITE_P(
    CrashStart,
    CrashReporterStartOptionsTest,
    testing::Values(
        OptionsCase{"Defaults",
                    Options([](StartOptions&) {}),
                    true,
                    "",
                    false,
                    {{"_productName", "Default App"}, {"_version", "1.0"}}},
        OptionsCase{"UploadWithoutUrl",
                    Options([](StartOptions& o) { o.submit_url.clear(); }),
                    false, kSubmitUrlRequiredError},
        OptionsCase{"NoUploadNoUrl",
                    Options([](StartOptions& o) {
                      o.submit_url.clear();
                      // Turning uploads off is what makes the empty address acceptable.
                      o.upload_to_server = false;
                      o.compress = false;  // Not deprecated without uploads.
                    }),
                    true,
                    "",
                    false,
                    {{"_productName", "Default App"}, {"_version", "1.0"}}},
        OptionsCase{"Uncompressed",
                    Options([](StartOptions& o) { o.compress = false; }),
                    true,
                    "",
                    true,
                    {{"_productName", "Default App"}, {"_version", "1.0"}}},
        OptionsCase{"GlobalExtraOverridesVersion",
                    Options([](StartOptions& o) {
                      o.product_name = "Named";
                      // "_version" replaces the "1.0" passed as the app's version, while "x",
                      // which has no default, is simply added.
                      o.global_extra = {{"_version", "7"}, {"x", "y"}};
                    }),
                    true,
                    "",
                    false,
                    {{"_productName", "Named"}, {"_version", "7"}, {"x", "y"}}},
        OptionsCase{"CompanyName",
                    Options([](StartOptions& o) { o.company_name = "Co"; }),
                    true,
                    "",
                    false,
                    {{"_companyName", "Co"},
                     {"_productName", "Default App"},
                     {"_version", "1.0"}}},
        OptionsCase{"CompanyNameKeepsExisting",
                    Options([](StartOptions& o) {
                      // Both sources name a company; the entry in `global_extra` stays, because
                      // the option only fills an absent key.
                      o.company_name = "Co";
                      o.global_extra = {{"_companyName", "Already"}};
                    }),
                    true,
                    "",
                    false,
                    {{"_companyName", "Already"},
                     {"_productName", "Default App"},
                     {"_version", "1.0"}}}),
    [](const testing::TestParamInfo<OptionsCase>& info) {
      return std::string(info.param.name);
    });

// --- Start and the module's functions
// -----------------------------------------

class CrashReporterNativeTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_dir_.CreateUniqueTempDir()); }
  void TearDown() override {
    // Runs after tests that set no override as well, and keeps later tests from being pointed at a
    // deleted directory.
    base::PathService::RemoveOverrideForTests(DIR_CRASH_DUMPS);
  }

  // A fresh directory for each test, deleted together with the fixture.
  base::ScopedTempDir temp_dir_;
};

TEST_F(CrashReporterNativeTest, HandlerIsUnknownBeforeStart) {
  // Nothing in the test process starts crash reporting.
  EXPECT_EQ(-1, crashpad_support::GetCrashdumpSignalFD());
  EXPECT_EQ(-1, crashpad_support::GetCrashpadHandlerPID());
}

TEST_F(CrashReporterNativeTest, StartInTheBrowserReportsCrashesWithItsKeys) {
  const base::FilePath dumps = temp_dir_.GetPath().Append("dumps");
  // The lambda runs in the child, where a failed googletest assertion would not reach the parent.
  // Failed checks therefore leave through _exit(), which the parent sees as a normal exit and not
  // as death by SIGSEGV.
  std::optional<int> status = RunInChild([&] {
    // Sends the dumps to the directory the parent searches later; it has to be set before Start().
    setenv("BREAKPAD_DUMP_LOCATION", dumps.value().c_str(), 1);
    // A command line without a "type" switch makes Start() treat the child as the browser, hence
    // the process type "browser" expected in the dump.
    base::CommandLine::Reset();
    const char* argv[] = {"kestrune"};
    base::CommandLine::Init(1, argv);

    Start("", false, true, false, true, {{"_productName", "Crashy"}},
          {{"crash-native-extra", "from start"},
           {"crash-native-gone", "removed later"}},
          false);
    // Ignored: options cannot change after the first start.
    Start("http://127.0.0.1/x", true, false, false, true, {}, {}, false);
    // The first call gave no consent and the second did, so a false consent here shows that the
    // second had no effect.
    if (!IsStarted() || GetUploadToServer())
      _exit(kChildSetupFailed);
    AddExtraParameter("crash-native-late", "added after start");
    RemoveExtraParameter("crash-native-gone");
    const StringMap parameters = GetParameters();
    if (parameters.count("crash-native-gone") ||
        parameters.count("crash-native-late") != 1) {
      _exit(kChildSetupFailed);
    }
    // After the start the socket is known, and the handler's process id is expected to be the
    // child's own.
    if (crashpad_support::GetCrashdumpSignalFD() < 0 ||
        crashpad_support::GetCrashpadHandlerPID() != getpid()) {
      _exit(kChildSetupFailed);
    }
    // Comes last, so that the dump shows the keys after the addition and the removal.
    raise(SIGSEGV);
  });
  ASSERT_TRUE(status);
  // The process must still die of the signal after the dump is written. An exit from one of the
  // checks above stops the test here too.
  ASSERT_TRUE(WIFSIGNALED(*status))
      << ::crash_reporter::test::DescribeWaitStatus(*status);
  EXPECT_EQ(SIGSEGV, WTERMSIG(*status));

  std::vector<base::FilePath> files = ListDumps(dumps.Append("pending"));
  ASSERT_EQ(1u, files.size());
  std::optional<CrashDump> dump = ::crash_reporter::ReadCrashDumpFile(files[0]);
  ASSERT_TRUE(dump);
  EXPECT_EQ("browser", dump->process_type);
  EXPECT_EQ("Crashy", dump->FindAnnotation("_productName"));
  // This annotation is not among those passed to Start().
  EXPECT_EQ("Kestrune", dump->FindAnnotation("prod"));
  ASSERT_TRUE(dump->FindCrashKey("crash-native-extra"));
  EXPECT_EQ("from start", dump->FindCrashKey("crash-native-extra")->value);
  const CrashDump::CrashKey* late = dump->FindCrashKey("crash-native-late");
  ASSERT_TRUE(late);
  EXPECT_EQ("added after start", late->value);
  // A key added after the start has the shared limit recorded too, since it goes through
  // SetDynamicCrashKey() like the `extra` entries.
  EXPECT_EQ(20320u, late->limit);
  EXPECT_FALSE(dump->FindCrashKey("crash-native-gone"));
}

TEST_F(CrashReporterNativeTest, UploadedReportsAndTheLastOne) {
  const base::FilePath dumps = temp_dir_.GetPath().Append("dumps");
  ASSERT_TRUE(base::CreateDirectory(dumps.Append("pending")));
  // Set before the first query; GetUploadedReports() looks the directory up on each call.
  ASSERT_TRUE(base::PathService::Override(DIR_CRASH_DUMPS, dumps));
  // With no log and an empty "pending" directory there are no reports, and so no last one either.
  EXPECT_TRUE(GetUploadedReports().empty());
  EXPECT_FALSE(GetLastCrashReport());

  // The log has the older upload first, the reverse of the order expected from
  // GetUploadedReports().
  ASSERT_TRUE(base::WriteFile(dumps.Append("uploads.log"),
                              "1700000000,older\n1750000000,newer\n"));
  // Pending: listed first (captured now) but without a date.
  ASSERT_TRUE(
      base::WriteFile(dumps.Append("pending").Append("waiting.dmp"), "x"));

  std::vector<UploadedReport> reports = GetUploadedReports();
  ASSERT_EQ(3u, reports.size());
  EXPECT_TRUE(reports[0].date.is_null());
  EXPECT_EQ("", reports[0].id);
  EXPECT_EQ("newer", reports[1].id);
  // The log's times are seconds since the Unix epoch.
  EXPECT_EQ(1750000000, reports[1].date.ToTimeT());
  EXPECT_EQ("older", reports[2].id);

  // The undated report heads the list, yet the newest date decides: "newer" replaces it, and
  // "older" does not replace "newer".
  std::optional<UploadedReport> last = GetLastCrashReport();
  ASSERT_TRUE(last);
  EXPECT_EQ("newer", last->id);
}

}  // namespace
}  // namespace kestrune::api::crash_reporter
