/*
 * Tests the native crash reporter in two ways. The parts that need a started reporter run in a
 * child process that crashes on purpose, after which the parent reads the dump the child left
 * behind. The upload list needs no start, so it is tested in the test process on hand-written
 * files. The split matters because starting is once per process, and a start here would break the
 * test that expects no handler.
 */
#include "shell/common/api/kestrune_api_crash_reporter_native.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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

class CrashReporterNativeTest : public testing::Test {
 protected:
  // A fresh directory for each test, so dumps counted in one cannot come from another.
  void SetUp() override { ASSERT_TRUE(temp_dir_.CreateUniqueTempDir()); }
  // The override outlives the test object, so without this later tests in the process would be
  // pointed at a deleted directory.
  void TearDown() override {
    base::PathService::RemoveOverrideForTests(DIR_CRASH_DUMPS);
  }

  base::ScopedTempDir temp_dir_;
};

TEST_F(CrashReporterNativeTest, HandlerIsUnknownBeforeStart) {
  // Nothing in the test process starts crash reporting.
  EXPECT_EQ(-1, crashpad_support::GetCrashdumpSignalFD());
  EXPECT_EQ(-1, crashpad_support::GetCrashpadHandlerPID());
}

TEST_F(CrashReporterNativeTest, StartInTheBrowserReportsCrashesWithItsKeys) {
  const base::FilePath dumps = temp_dir_.GetPath().Append("dumps");
  std::optional<int> status = RunInChild([&] {
    // Sends the child's dumps to the temporary directory, where the parent looks for them. It is
    // set before Start(), which installs the handler.
    setenv("BREAKPAD_DUMP_LOCATION", dumps.value().c_str(), 1);
    // The child inherits the test runner's command line, and Init() does not replace an existing
    // one. The new one has no "type" switch, so Start() takes the child for the browser.
    base::CommandLine::Reset();
    const char* argv[] = {"kestrune"};
    base::CommandLine::Init(1, argv);

    Start("", false, true, false, true, {{"_productName", "Crashy"}},
          {{"crash-native-extra", "from start"},
           {"crash-native-gone", "removed later"}},
          false);
    // Ignored: options cannot change after the first start.
    Start("http://127.0.0.1/x", true, false, false, true, {}, {}, false);
    // The second Start() asked for uploads. Consent still being off shows that its options were
    // dropped.
    if (!IsStarted() || GetUploadToServer())
      _exit(kChildSetupFailed);
    AddExtraParameter("crash-native-late", "added after start");
    // "crash-native-gone" came in through Start(), so this also shows that keys from there can be
    // removed.
    RemoveExtraParameter("crash-native-gone");
    const StringMap parameters = GetParameters();
    if (parameters.count("crash-native-gone") ||
        parameters.count("crash-native-late") != 1) {
      _exit(kChildSetupFailed);
    }
    // The handler's id equals the child's own, so it is the browser process itself that handles
    // crashes.
    if (crashpad_support::GetCrashdumpSignalFD() < 0 ||
        crashpad_support::GetCrashpadHandlerPID() != getpid()) {
      _exit(kChildSetupFailed);
    }
    // The crash under test. Setup failures leave through _exit instead, so the parent can tell the
    // two apart by the wait status.
    raise(SIGSEGV);
  });
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFSIGNALED(*status))
      << ::crash_reporter::test::DescribeWaitStatus(*status);
  EXPECT_EQ(SIGSEGV, WTERMSIG(*status));

  // Exactly one crash, and uploads are off, so one dump is left in "pending".
  std::vector<base::FilePath> files = ListDumps(dumps.Append("pending"));
  ASSERT_EQ(1u, files.size());
  std::optional<CrashDump> dump = ::crash_reporter::ReadCrashDumpFile(files[0]);
  ASSERT_TRUE(dump);
  EXPECT_EQ("browser", dump->process_type);
  EXPECT_EQ("Crashy", dump->FindAnnotation("_productName"));
  EXPECT_EQ("Kestrune", dump->FindAnnotation("prod"));
  ASSERT_TRUE(dump->FindCrashKey("crash-native-extra"));
  EXPECT_EQ("from start", dump->FindCrashKey("crash-native-extra")->value);
  // Held as a pointer so that its absence fails the ASSERT rather than crashing on the reads
  // below.
  const CrashDump::CrashKey* late = dump->FindCrashKey("crash-native-late");
  ASSERT_TRUE(late);
  EXPECT_EQ("added after start", late->value);
  EXPECT_EQ(20320u, late->limit);
  EXPECT_FALSE(dump->FindCrashKey("crash-native-gone"));
}

TEST_F(CrashReporterNativeTest, UploadedReportsCombineTheLogAndPendingDumps) {
  const base::FilePath dumps = temp_dir_.GetPath().Append("dumps");
  ASSERT_TRUE(base::CreateDirectory(dumps.Append("pending")));
  ASSERT_TRUE(base::PathService::Override(DIR_CRASH_DUMPS, dumps));
  // An existing directory without a log is no error; it just gives an empty list.
  EXPECT_TRUE(GetUploadedReports().empty());

  ASSERT_TRUE(base::WriteFile(dumps.Append("uploads.log"),
                              "1700000000,older\n1750000000,newer\n"));
  // Pending: listed first (captured now) but without a date.
  ASSERT_TRUE(
      base::WriteFile(dumps.Append("pending").Append("waiting.dmp"), "x"));

  std::vector<UploadedReport> reports = GetUploadedReports();
  // Two log lines and one pending dump make three. The log is written oldest first, so the order
  // below also proves the sorting.
  ASSERT_EQ(3u, reports.size());
  EXPECT_TRUE(reports[0].date.is_null());
  EXPECT_EQ("", reports[0].id);
  EXPECT_EQ("newer", reports[1].id);
  EXPECT_EQ(1750000000, reports[1].date.ToTimeT());
  EXPECT_EQ("older", reports[2].id);
}

}  // namespace
}  // namespace kestrune::api::crash_reporter
