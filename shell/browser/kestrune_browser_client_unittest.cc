/*
 * Checks what the browser client hands to child processes: the switches it appends to a child's
 * command line and the descriptors it maps. A fixture gives each test its own browser command line
 * and user-data directory, because the client's answers depend on that process-wide state. A
 * helper builds a bare child command line, runs the client over it and returns what was added, in
 * order. The first test compares a table per child type twice: in the test process without crash
 * reporting, then in a child process that starts the handler and reports through a file. The
 * second follows the secure-origin list from the browser's switch to the children.
 */
#include "shell/browser/kestrune_browser_client.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/command_line.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "base/test_support/scoped_environment_variable.h"
#include "chrome/common/chrome_paths.h"
#include "content/public/browser/posix_file_descriptor_info.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/render_process_host.h"
#include "content/public/browser/web_contents.h"
#include "content/public/common/content_paths.h"
#include "content/test_support/browser_task_environment.h"
#include "crash/crash_reporter_client.h"
#include "crash/crashpad.h"
#include "crash/test_support/crash_test_util.h"
#include "gtest/gtest.h"
#include "services/network/public/cpp/secure_origin_allowlist.h"
#include "shell/common/kestrune_crash_reporter_client.h"

namespace kestrune {
namespace {

// Runs with a browser command line of its own and a user-data directory
// of its own, and puts the previous ones back.
class KestruneBrowserClientSwitchesTest : public testing::Test {
 protected:
  // The command line has to exist before its arguments can be saved, and they are saved before a
  // test replaces them.
  void SetUp() override {
    content::RegisterPathProvider();
    initialized_here_ = !base::CommandLine::InitializedForCurrentProcess();
    if (initialized_here_)
      base::CommandLine::Init(0, nullptr);
    saved_argv_ = base::CommandLine::ForCurrentProcess()->argv();
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    ASSERT_TRUE(
        base::PathService::Override(chrome::DIR_USER_DATA, dir_.GetPath()));
    // Each test's browser reads its own secure-origin switch.
    network::SecureOriginAllowlist::ResetForTesting();
  }
  // Undoes SetUp(): the saved arguments go back first, and a command line that SetUp() created is
  // then removed altogether.
  void TearDown() override {
    base::PathService::RemoveOverrideForTests(chrome::DIR_USER_DATA);
    base::CommandLine::ForCurrentProcess()->InitFromArgv(saved_argv_);
    if (initialized_here_)
      base::CommandLine::Reset();
    // The list read from this test's switch would otherwise last into the next test.
    network::SecureOriginAllowlist::ResetForTesting();
  }

  // Holds the user-data directory, the crash database and the child's report; deleted with the
  // fixture, after TearDown() has dropped the override that points to it.
  base::ScopedTempDir dir_;

 private:
  // Whether SetUp() created the process's command line, so that TearDown() removes only what the
  // fixture made.
  bool initialized_here_ = false;
  std::vector<std::string> saved_argv_;
};

// An id no render process host has (yet): ids only grow. Hosts made by
// earlier tests may still be alive.
int UnknownProcessId() {
  // One past the highest id in use: hosts 3 and 7 give 8, no hosts give 1.
  int id = 1;
  for (content::RenderProcessHost* host :
       content::RenderProcessHost::GetAllHosts()) {
    id = std::max(id, host->GetID() + 1);
  }
  return id;
}

// What the client adds to a fresh command line of a child of `type`.
std::vector<std::string> AddedSwitches(KestruneBrowserClient& client,
                                       const std::string& type,
                                       int child_process_id = UnknownProcessId()) {
  // The program and the type switch are the first two arguments, so erasing two leaves just what
  // the client appended. The default id is worked out anew at each call, after any hosts made
  // meanwhile.
  base::CommandLine command_line(base::CommandLine::StringVector{
      base::PathService::CheckedGet(base::FILE_EXE).value(), "--type=" + type});
  client.AppendExtraCommandLineSwitches(&command_line, child_process_id);
  std::vector<std::string> added = command_line.argv();
  added.erase(added.begin(), added.begin() + 2);
  return added;
}

TEST_F(KestruneBrowserClientSwitchesTest, EachChildKindGetsItsSwitches) {
  // --lang=fr is in no expected list, so the test also fails if the client starts passing it on.
  // --code-cache-schemes= is expected back without its equals sign, as a command line writes a
  // switch that has no value.
  base::CommandLine::ForCurrentProcess()->InitFromArgv(
      {"kestrune", "--standard-schemes=app,store", "--cors-schemes=app",
       "--enable-sandbox", "--lang=fr", "--code-cache-schemes=",
       "--unsafely-treat-insecure-origin-as-secure=http://a.test"});
  base::test::ScopedEnvironmentVariable profile("KESTRUNE_PROFILE_INIT_SCRIPTS", "");
  const std::string user_data = "--user-data-dir=" + dir_.GetPath().value();
  // Once crash reporting runs, "$pid" is the handler's (the browser's) pid
  // and "$id" the installation's crash-report id.
  const std::string pid = "--crashpad-handler-pid=$pid";
  const std::string id = "--enable-crash-reporter=$id,no_channel";
  const std::string secure = "--unsafely-treat-insecure-origin-as-secure=http://a.test";

  // The lists are compared as vectors, so the order of the switches counts too. With reporting on,
  // the crash switches come before the others, and the zygote gets the pid alone.
  struct Case {
    const char* type;
    std::vector<std::string> added;
    std::vector<std::string> added_when_reporting;
  } cases[] = {
      // Secure origins reach every utility, and (below) only renderers
      // whose host the engine has, unlike this one.
      {"utility",
       {user_data, "--standard-schemes=app,store", "--enable-sandbox",
        "--cors-schemes=app", "--code-cache-schemes", secure},
       {pid, id, user_data, "--standard-schemes=app,store", "--enable-sandbox",
        "--cors-schemes=app", "--code-cache-schemes", secure}},
      {"renderer",
       {user_data, "--standard-schemes=app,store", "--enable-sandbox",
        "--cors-schemes=app", "--code-cache-schemes",
        "--profile-kestrune-init"},
       {pid, id, user_data, "--standard-schemes=app,store", "--enable-sandbox",
        "--cors-schemes=app", "--code-cache-schemes",
        "--profile-kestrune-init"}},
      {"gpu-process", {user_data}, {pid, id, user_data}},
      {"ppapi", {user_data}, {pid, id, user_data}},
      {"zygote", {}, {pid}},
  };
  KestruneBrowserClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.added, AddedSwitches(client, c.type));
  }
  // With no handler running there is no socket to share, so nothing may be mapped.
  content::PosixFileDescriptorInfo no_files;
  client.GetAdditionalMappedFilesForChildProcess(
      base::CommandLine(base::CommandLine::NO_PROGRAM), 1, &no_files);
  EXPECT_TRUE(no_files.files().empty());

  // The crash handler runs only in a child of the test, which reports what
  // it saw in a file: one line per case, switches separated by tabs.
  const base::FilePath report = dir_.GetPath().Append("report");
  // Filled in by RunInChild(); the expected lists need it in place of "$pid".
  pid_t handler_pid = -1;
  std::optional<int> status = crash_reporter::test::RunInChild(
      [&] {
        crash_reporter::SetCrashReporterClient(
            new crash_reporter::test::TestCrashReporterClient(
                dir_.GetPath().Append("db")));
        if (!crash_reporter::InitializeCrashpad(true, ""))
          _exit(crash_reporter::test::kChildSetupFailed);
        // The id goes first, since the parent can learn it only from the report.
        std::string lines = crash_reporter::GetClientId() + "\n";
        // Tabs separate the switches because their values contain commas, as in app,store.
        for (const Case& c : cases)
          lines += base::JoinString(AddedSwitches(client, c.type), "\t") + "\n";
        // The handler's socket, shared: the mapping holds a copy of it.
        int socket = -1;
        pid_t pid = -1;
        crash_reporter::GetHandlerSocket(&socket, &pid);
        // Two descriptors with different numbers but one inode are duplicates of the same socket.
        // The size is tested first, so an empty list is never indexed.
        struct stat socket_stat = {}, mapped_stat = {};
        content::PosixFileDescriptorInfo files;
        client.GetAdditionalMappedFilesForChildProcess(
            base::CommandLine(base::CommandLine::NO_PROGRAM), 1, &files);
        const bool shared =
            files.files().size() == 1 &&
            files.files()[0].first == crash_reporter::kCrashDumpSignal &&
            files.files()[0].second.get() != socket &&
            fstat(socket, &socket_stat) == 0 &&
            fstat(files.files()[0].second.get(), &mapped_stat) == 0 &&
            socket_stat.st_ino == mapped_stat.st_ino;
        lines += shared ? "shared" : "not shared";
        // _exit() runs no destructors, so the child does not delete the temporary directory the
        // parent is about to read. Status 0 means the report was written.
        _exit(base::WriteFile(report, lines) ? 0 : 1);
      },
      &handler_pid);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << crash_reporter::test::DescribeWaitStatus(*status);
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(report, &text));
  // Keeping empty lines holds each case at its index even if it added no switches. The five cases
  // make seven lines: the id, one per case and the socket's verdict, which has no newline after
  // it.
  std::vector<std::string> lines =
      base::SplitString(text, "\n", base::KEEP_WHITESPACE, base::SPLIT_WANT_ALL);
  // Fatal on a mismatch, because the loop below indexes the lines by case.
  ASSERT_EQ(std::size(cases) + 2, lines.size()) << text;
  const std::string client_id = lines[0];
  EXPECT_EQ(36u, client_id.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].type);
    std::vector<std::string> expected;
    // Taken by value, so the placeholders in the table stay as they are. For pid 4711 the first
    // switch becomes --crashpad-handler-pid=4711.
    for (std::string added : cases[i].added_when_reporting) {
      base::ReplaceFirstSubstringAfterOffset(&added, 0, "$pid",
                                             std::to_string(handler_pid));
      base::ReplaceFirstSubstringAfterOffset(&added, 0, "$id", client_id);
      expected.push_back(added);
    }
    // Dropping empty pieces turns an empty line into an empty list instead of a list with one
    // empty string.
    EXPECT_EQ(expected, base::SplitString(lines[i + 1], "\t",
                                          base::KEEP_WHITESPACE,
                                          base::SPLIT_WANT_NONEMPTY));
  }
  EXPECT_EQ("shared", lines.back());
}

TEST_F(KestruneBrowserClientSwitchesTest, SecureOriginsReachUtilitiesAndRenderersWithAHost) {
  // Declared before the page so that it is destroyed after it.
  content::BrowserTaskEnvironment environment;
  std::unique_ptr<content::WebContents> contents = content::WebContents::Create();
  // The page lives to the end of the test and keeps this host alive; adding 100 gives an id
  // without a host.
  const int with_host = contents->GetPrimaryMainFrame()->GetProcess()->GetID();
  const std::string name = "--unsafely-treat-insecure-origin-as-secure";
  struct Case {
    // The browser's own switch; none when null.
    const char* browser_value;
    std::string type;
    // Matters for renderers only: at with_host + 100 a utility still gets the list and a renderer
    // does not.
    int child_process_id;
    // What the child gets; none when null.
    const char* child_value;
  } cases[] = {
      // The canonical, valid entries, joined.
      {" http://A.test:80 ,bogus,http://*.b.test:8080, http://*.test",
       "renderer", with_host, "http://a.test,http://*.b.test:8080"},
      {" http://A.test:80 ,bogus,http://*.b.test:8080", "utility",
       with_host + 100, "http://a.test,http://*.b.test:8080"},
      {"http://a.test", "renderer", with_host + 100, nullptr},
      {"http://a.test", "gpu-process", with_host, nullptr},
      // No switch, or no valid entry in it: no list to pass on.
      {nullptr, "utility", with_host, nullptr},
      {nullptr, "renderer", with_host, nullptr},
      {"bogus, *", "utility", with_host, nullptr},
  };
  KestruneBrowserClient client;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.browser_value ? c.browser_value : "(none)") +
                 " to " + c.type + " " + std::to_string(c.child_process_id));
    base::CommandLine::StringVector argv{"kestrune"};
    if (c.browser_value)
      argv.push_back(name + "=" + c.browser_value);
    // The list is read once and kept, so each row sets its switch and then drops the list of the
    // row before.
    base::CommandLine::ForCurrentProcess()->InitFromArgv(argv);
    network::SecureOriginAllowlist::ResetForTesting();
    std::vector<std::string> given;
    for (const std::string& added :
         AddedSwitches(client, c.type, c.child_process_id)) {
      // A search backwards from position 0 can match only at the start, so this is a prefix test.
      if (added.rfind(name, 0) == 0)
        given.push_back(added);
    }
    // Comparing whole lists also catches a switch that is passed on twice.
    EXPECT_EQ(c.child_value ? std::vector<std::string>{name + "=" + c.child_value}
                            : std::vector<std::string>{},
              given);
  }
  // The browser reads its switch once: later changes to its command line
  // reach no child.
  base::CommandLine::ForCurrentProcess()->AppendSwitchASCII(
      "unsafely-treat-insecure-origin-as-secure", "http://late.test");
  for (const std::string& added : AddedSwitches(client, "utility"))
    EXPECT_NE(0u, added.rfind(name, 0)) << added;
}

}  // namespace
}  // namespace kestrune
