/*
 * Tests how proxy switches, backend selections and the Local State file become state that
 * BrowserProcessImpl reports. The proxy test calls the static function on a bare store and
 * compares dictionaries, without building a process object. The Local State tests point the
 * session-data directory at a temporary one and run the stages in order through RunProcess(),
 * which destroys the process object at its end. What the file holds between two such calls is
 * therefore what one run passes to the next.
 */
#include "shell/browser/browser_process_impl.h"

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/command_line.h"
#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/json/json_reader.h"
#include "base/memory/scoped_refptr.h"
#include "base/path_service.h"
#include "base/test_support/task_environment.h"
#include "base/values.h"
#include "components/prefs/pref_service.h"
#include "components/prefs/value_map_pref_store.h"
#include "content/test_support/scoped_process_command_line.h"
#include "gtest/gtest.h"
#include "shell/common/kestrune_paths.h"

namespace kestrune {
namespace {

struct ProxyCase {
  const char* name;
  std::vector<std::string> switches;
  // The "proxy" dictionary as JSON; null when nothing may be set.
  const char* expected_json;
};

// Rows with competing switches put the winner last, so code that took the first switch given would
// fail them. For example, --proxy-server=host:1 followed by --proxy-auto-detect must yield the
// auto_detect mode alone, with no trace of the server.
TEST(BrowserProcessImplProxyTest, ProxySwitchesBecomeTheProxyPreference) {
  const ProxyCase cases[] = {
      {"none", {"--other"}, nullptr},
      {"no proxy", {"--no-proxy-server"}, R"({"mode":"direct"})"},
      {"fixed servers",
       {"--proxy-server=host:8080", "--proxy-bypass-list=<local>"},
       R"({"mode":"fixed_servers","server":"host:8080",
           "bypass_list":"<local>"})"},
      {"fixed servers, no bypass list",
       {"--proxy-server=host:8080"},
       R"({"mode":"fixed_servers","server":"host:8080"})"},
      {"no proxy wins over servers",
       {"--proxy-server=host:8080", "--proxy-bypass-list=<local>",
        "--no-proxy-server"},
       R"({"mode":"direct"})"},
      {"empty server", {"--proxy-server="}, R"({"mode":"direct"})"},
      {"pac script",
       {"--proxy-pac-url=http://wpad/proxy.pac"},
       R"({"mode":"pac_script","pac_url":"http://wpad/proxy.pac",
           "pac_mandatory":false})"},
      {"empty pac url", {"--proxy-pac-url="}, R"({"mode":"pac_script"})"},
      {"pac wins over auto-detect and servers",
       {"--proxy-auto-detect", "--proxy-server=host:1",
        "--proxy-pac-url=http://wpad/p.pac"},
       R"({"mode":"pac_script","pac_url":"http://wpad/p.pac",
           "pac_mandatory":false})"},
      {"auto-detect wins over servers",
       {"--proxy-server=host:1", "--proxy-auto-detect"},
       R"({"mode":"auto_detect"})"},
  };
  for (const ProxyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // CommandLine takes its first element as the program, so without this entry the first switch
    // would be swallowed.
    std::vector<std::string> argv = {"kestrune"};
    argv.insert(argv.end(), c.switches.begin(), c.switches.end());
    const base::CommandLine command_line(argv);
    auto store = base::MakeRefCounted<ValueMapPrefStore>();
    BrowserProcessImpl::ApplyProxyModeFromCommandLine(command_line,
                                                      store.get());

    const base::Value* proxy = nullptr;
    const bool found = store->GetValue("proxy", &proxy);
    // The key has to be missing altogether; a stored default would fail the row.
    if (!c.expected_json) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    // Comparing parsed values makes key order and line breaks in the table irrelevant. A typo in a
    // row's JSON fails the assertion that follows instead of dereferencing an empty optional.
    std::optional<base::Value> expected =
        base::JSONReader::Read(c.expected_json);
    ASSERT_TRUE(expected);
    EXPECT_EQ(*proxy, *expected);
  }

  // A null store is ignored.
  BrowserProcessImpl::ApplyProxyModeFromCommandLine(
      base::CommandLine(
          std::vector<std::string>{"kestrune", "--no-proxy-server"}),
      nullptr);
}

// A single instance goes through all rows, so each selection must replace the name set by the one
// before. The kwallet6 row has to stay last, because the checks after the loop expect its name to
// survive.
TEST(BrowserProcessImplTest, NamesTheSelectedStorageBackend) {
  BrowserProcessImpl process;
  EXPECT_EQ(process.GetLinuxStorageBackend(), "");
  const struct {
    SelectedLinuxBackend backend;
    const char* name;
  } cases[] = {
      {SelectedLinuxBackend::kBasicText, "basic_text"},
      {SelectedLinuxBackend::kGnomeLibsecret, "gnome_libsecret"},
      {SelectedLinuxBackend::kKwallet, "kwallet"},
      {SelectedLinuxBackend::kKwallet5, "kwallet5"},
      {SelectedLinuxBackend::kKwallet6, "kwallet6"},
  };
  for (const auto& c : cases) {
    process.SetLinuxStorageBackend(c.backend);
    EXPECT_EQ(process.GetLinuxStorageBackend(), c.name);
  }
  // Undecided and unknown selections leave the name alone.
  process.SetLinuxStorageBackend(SelectedLinuxBackend::kDefer);
  EXPECT_EQ(process.GetLinuxStorageBackend(), "kwallet6");
  // A value outside the enumerators is still legal to hold, since a scoped enum has int as its
  // underlying type by default.
  process.SetLinuxStorageBackend(static_cast<SelectedLinuxBackend>(42));
  EXPECT_EQ(process.GetLinuxStorageBackend(), "kwallet6");
}

// Local State in a temporary session-data directory.
class BrowserProcessImplLocalStateTest : public testing::Test {
 protected:
  // The override has to be in place before a process object starts, because
  // PostEarlyInitialization() needs the directory and treats its absence as fatal.
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    ASSERT_TRUE(base::PathService::Override(DIR_SESSION_DATA, temp_.GetPath()));
  }
  // The override is process-wide and would otherwise point later tests at a directory that temp_
  // deletes when the fixture is destroyed.
  void TearDown() override {
    base::PathService::RemoveOverrideForTests(DIR_SESSION_DATA);
  }

  base::FilePath local_state_file() const {
    return temp_.GetPath().Append(BrowserProcessImpl::kLocalStateFilename);
  }

  // Runs the stages of one browser process; `during` runs while the main
  // loop would. Returns once the last write has reached the disk.
  void RunProcess(const std::function<void(PrefService*)>& during) {
    // Lives on this stack frame, so Get() is null again once the function returns and the next
    // call can create its own instance.
    BrowserProcessImpl process;
    EXPECT_EQ(BrowserProcessImpl::Get(), &process);
    process.PostEarlyInitialization();
    ASSERT_TRUE(process.local_state());
    EXPECT_EQ(process.local_state_path(), local_state_file());
    process.PreCreateThreads();
    process.PreMainMessageLoopRun();
    during(process.local_state());
    process.PostMainMessageLoopRun();
    // The final write is queued on the thread pool; draining it here lets callers inspect the file
    // straight away.
    task_environment_.RunUntilIdle();
  }

  // FindString() gives null for a missing key or a non-string value; the placeholder makes either
  // visible in the failure output.
  static std::string ProxyMode(PrefService* local_state) {
    const std::string* mode = local_state->GetDict("proxy").FindString("mode");
    return mode ? *mode : "<none>";
  }

  base::test::TaskEnvironment task_environment_;
  base::ScopedTempDir temp_;
  // Holds just the program name, so that switches passed to the test binary cannot change the
  // proxy preference.
  content::ScopedProcessCommandLine command_line_{{"kestrune"}};
};

// The first run stores a change. The second has no switches and makes no change, so the mode it
// reports can only come from the file.
TEST_F(BrowserProcessImplLocalStateTest, WrittenOnCommitPrivatelyAndReadBack) {
  RunProcess([&](PrefService* local_state) {
    EXPECT_EQ(ProxyMode(local_state), "system");  // The default.
    base::Value::Dict proxy;
    proxy.Set("mode", "direct");
    local_state->SetDict("proxy", std::move(proxy));
  });
  EXPECT_EQ(BrowserProcessImpl::Get(), nullptr);

  ASSERT_TRUE(base::PathExists(local_state_file()));
  struct stat info;
  ASSERT_EQ(stat(local_state_file().value().c_str(), &info), 0);
  // The mask drops the file-type bits; what is left must be read and write for the owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(local_state_file(), &contents));
  EXPECT_EQ(base::JSONReader::Read(contents),
            base::JSONReader::Read(R"({"proxy":{"mode":"direct"}})"));

  // The next start reads the same file.
  RunProcess([&](PrefService* local_state) {
    EXPECT_EQ(ProxyMode(local_state), "direct");
  });
}

// A plain run changes nothing, yet the first one leaves a file behind; a
// later one leaves an existing file as it was.
TEST_F(BrowserProcessImplLocalStateTest, FirstRunCreatesTheFileUnchanged) {
  RunProcess([](PrefService*) {});
  ASSERT_TRUE(base::PathExists(local_state_file()));
  struct stat info;
  ASSERT_EQ(stat(local_state_file().value().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(local_state_file(), &contents));
  // The registered proxy default is not written out; an untouched store saves an empty dictionary.
  EXPECT_EQ(base::JSONReader::Read(contents), base::JSONReader::Read("{}"));

  // Marks the file so a rewrite would show: stores write keys sorted and
  // compactly, never with this spacing.
  const std::string kept = R"({ "z": 1, "a": { "b": true } })";
  ASSERT_TRUE(base::WriteFile(local_state_file(), kept));
  RunProcess([](PrefService*) {});
  ASSERT_TRUE(base::ReadFileToString(local_state_file(), &contents));
  EXPECT_EQ(contents, kept);
}

TEST_F(BrowserProcessImplLocalStateTest, CommandLineOverridesTheFile) {
  ASSERT_TRUE(base::WriteFile(local_state_file(),
                              R"({"proxy":{"mode":"direct"},"other":1})"));
  content::ScopedProcessCommandLine command_line(
      {"kestrune", "--proxy-auto-detect"});
  RunProcess([&](PrefService* local_state) {
    // The override is visible to readers but must not leak into the file, or a later start without
    // the switch would still auto-detect. The unregistered key has to survive as well.
    EXPECT_EQ(ProxyMode(local_state), "auto_detect");
  });
  // The file's own values are kept.
  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(local_state_file(), &contents));
  EXPECT_EQ(base::JSONReader::Read(contents),
            base::JSONReader::Read(R"({"proxy":{"mode":"direct"},"other":1})"));
}

TEST_F(BrowserProcessImplLocalStateTest, ACorruptFileDoesNotStopStartUp) {
  ASSERT_TRUE(base::WriteFile(local_state_file(), "{\"proxy\": {"));
  RunProcess([&](PrefService* local_state) {
    EXPECT_EQ(ProxyMode(local_state), "system");
    // Preferences that had turned read-only would not save the change made below.
    EXPECT_FALSE(local_state->ReadOnly());
    base::Value::Dict proxy;
    proxy.Set("mode", "auto_detect");
    local_state->SetDict("proxy", std::move(proxy));
  });
  // A fresh, valid file replaces the broken one.
  std::string contents;
  ASSERT_TRUE(base::ReadFileToString(local_state_file(), &contents));
  EXPECT_EQ(base::JSONReader::Read(contents),
            base::JSONReader::Read(R"({"proxy":{"mode":"auto_detect"}})"));
}

}  // namespace
}  // namespace kestrune
