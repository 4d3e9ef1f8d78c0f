/*
 * Checks how the application's name, version, user agent and preferred languages follow from
 * declared values, the environment and desktop entries. The fixture empties the declared name and
 * version, unsets CHROME_DESKTOP and collects log warnings in a per-test list, reached through a
 * global pointer because the log handler is a plain function. Table tests then set their inputs
 * and compare the results row by row. The desktop entry lookup runs in a child process instead,
 * which reports its outcome through its exit code.
 */
#include "shell/common/application_info.h"

#include <stdio.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/test_support/scoped_environment_variable.h"
#include "gtest/gtest.h"
#include "shell/common/kestrune_version.h"
#include "shell/common/platform_util.h"

namespace kestrune {
namespace {

using ScopedEnv = base::test::ScopedEnvironmentVariable;

// Points at the running test's list, and is null while no fixture is set up.
std::vector<std::string>* g_warnings = nullptr;

// `message_start` skips the prefix the logger puts before the text, and trailing newlines are
// trimmed, so a test can compare the bare message. Returning false lets logging go on to write the
// message as usual.
bool RecordWarnings(logging::LogSeverity severity,
                    const char* file,
                    int line,
                    size_t message_start,
                    const std::string& str) {
  if (g_warnings && severity == logging::LOGGING_WARNING) {
    std::string message = str.substr(message_start);
    while (!message.empty() && message.back() == '\n')
      message.pop_back();
    g_warnings->push_back(message);
  }
  return false;
}

// Declared name and version are cleared for each test and put back after;
// no desktop entry is in play.
class ApplicationInfoTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_name_ = OverriddenApplicationName();
    saved_version_ = OverriddenApplicationVersion();
    OverriddenApplicationName().clear();
    OverriddenApplicationVersion().clear();
    // The list is published before the handler is installed, and TearDown undoes the two in
    // reverse order, so the handler has a live list for as long as it is in place.
    g_warnings = &warnings_;
    previous_handler_ = logging::GetLogMessageHandler();
    logging::SetLogMessageHandler(RecordWarnings);
  }
  void TearDown() override {
    logging::SetLogMessageHandler(previous_handler_);
    g_warnings = nullptr;
    OverriddenApplicationName() = saved_name_;
    OverriddenApplicationVersion() = saved_version_;
  }

  std::vector<std::string> warnings_;

 private:
  // Holds the variable unset for the fixture's lifetime; a test that needs a value nests its own
  // ScopedEnv, which falls back to unset when it ends.
  ScopedEnv desktop_{"CHROME_DESKTOP", std::nullopt};
  std::string saved_name_;
  std::string saved_version_;
  logging::LogMessageHandlerFunction previous_handler_ = nullptr;
};

TEST_F(ApplicationInfoTest, NameVersionAndUserAgent) {
  const std::string framework_product =
      "Chrome/120.0.6099.291 Kestrune/" KESTRUNE_VERSION_STRING;
  struct Case {
    const char* name;
    const char* version;
    const char* expected_name;
    const char* expected_version;
    std::string product;
    bool warns;
  } cases[] = {
      {"", "", "Kestrune", KESTRUNE_VERSION_STRING, framework_product, false},
      {"My App", "1.2.0", "My App", "1.2.0", "MyApp/1.2.0 " + framework_product,
       false},
      {"Tool", "", "Tool", "0.0", "Tool/0.0 " + framework_product, true},
      // A declared version does not apply to the framework's own name.
      {"Kestrune", "9.9.9", "Kestrune", KESTRUNE_VERSION_STRING,
       framework_product, false},
      // Spaces are dropped before the comparison.
      {"Kes trune", "2.0.0", "Kes trune", "2.0.0", framework_product, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OverriddenApplicationName() = c.name;
    OverriddenApplicationVersion() = c.version;
    // Each row starts with an empty list, or the warning of the "Tool" row would also count for
    // the rows after it.
    warnings_.clear();
    EXPECT_EQ(c.expected_name, GetApplicationName());
    EXPECT_EQ(c.expected_version, GetApplicationVersion());
    // Judged before the user agent is built, so that only warnings from the name and version
    // lookups count.
    EXPECT_EQ(c.warns, !warnings_.empty());
    if (c.warns) {
      EXPECT_EQ("No version found. Was app.setVersion() called?",
                warnings_.front());
    }

    const std::string user_agent = GetApplicationUserAgent();
    // What stands between "Linux " and the closing parenthesis is left unchecked, since it depends
    // on the machine; the fixed text on both sides is compared.
    EXPECT_TRUE(base::StartsWith(user_agent, "Mozilla/5.0 (X11; Linux "))
        << user_agent;
    EXPECT_TRUE(
        base::EndsWith(user_agent, ") AppleWebKit/537.36 (KHTML, like Gecko) " +
                                       c.product + " Safari/537.36"))
        << user_agent;
  }
}

// An unset variable gives false, while one that is set gives true even when its value is empty.
TEST_F(ApplicationInfoTest, DesktopName) {
  std::string name = "untouched";
  EXPECT_FALSE(platform_util::GetDesktopName(&name));
  {
    ScopedEnv desktop("CHROME_DESKTOP", "");
    EXPECT_TRUE(platform_util::GetDesktopName(&name));
    EXPECT_EQ("", name);
    // An empty id names no entry.
    EXPECT_EQ("Kestrune", GetApplicationName());
  }
  ScopedEnv desktop("CHROME_DESKTOP", "org.example.tool.desktop");
  EXPECT_TRUE(platform_util::GetDesktopName(&name));
  EXPECT_EQ("org.example.tool.desktop", name);
}

// Runs in a child process: GLib reads XDG_DATA_DIRS once per process, so
// it must be set before anything in the process looks up desktop entries.
// Reports mismatches on stderr and exits non-zero.
void LookUpDesktopEntriesAndExit() {
  // Exits with 2 when the files cannot be set up, 1 on a mismatch and 0 when everything matched;
  // the parent test accepts only 0.
  base::ScopedTempDir data;
  if (!data.CreateUniqueTempDir())
    exit(2);
  // GLib looks for entries in the "applications" directory below each data directory.
  const base::FilePath apps = data.GetPath().Append("applications");
  if (!base::CreateDirectory(apps) ||
      !base::WriteFile(apps.Append("x.desktop"),
                       "[Desktop Entry]\nType=Application\n"
                       "Name=Desktop Named App\nExec=true\n") ||
      !base::WriteFile(apps.Append("nameless.desktop"),
                       "[Desktop Entry]\nType=Application\nName=\n"
                       "Exec=true\n")) {
    exit(2);
  }
  // Both variables are redirected so that neither the system's nor the user's own entries can take
  // part; "home" is not created and so holds none.
  setenv("XDG_DATA_DIRS", data.GetPath().value().c_str(), 1);
  setenv("XDG_DATA_HOME", data.GetPath().Append("home").value().c_str(), 1);

  std::string failures;
  // Gathers mismatches instead of stopping at the first, so one run of the child reports them all.
  auto expect = [&failures](const std::string& what, const std::string& got,
                            const std::string& want) {
    if (got != want)
      failures += what + ": got \"" + got + "\", want \"" + want + "\"\n";
  };
  setenv("CHROME_DESKTOP", "x.desktop", 1);
  expect("entry name", GetApplicationName(), "Desktop Named App");
  // The child has been through SetUp too, so the list exists here; it is emptied so that the count
  // below covers just the version lookup.
  g_warnings->clear();
  expect("version without setVersion", GetApplicationVersion(), "0.0");
  expect("warnings", std::to_string(g_warnings->size()), "1");
  // The name still comes from the entry, so this shows that a declared version goes with an
  // undeclared name.
  OverriddenApplicationVersion() = "3.1.4";
  expect("declared version", GetApplicationVersion(), "3.1.4");
  OverriddenApplicationName() = "Declared";
  expect("declared name wins", GetApplicationName(), "Declared");
  // A declared name wins over any entry and would hide the lookups that follow.
  OverriddenApplicationName().clear();

  setenv("CHROME_DESKTOP", "nameless.desktop", 1);
  expect("empty Name", GetApplicationName(), "Kestrune");
  setenv("CHROME_DESKTOP", "missing.desktop", 1);
  expect("missing entry", GetApplicationName(), "Kestrune");

  fputs(failures.c_str(), stderr);
  exit(failures.empty() ? 0 : 1);
}

TEST_F(ApplicationInfoTest, NameFromDesktopEntry) {
  // "threadsafe" starts the test binary afresh for the child instead of only forking, so GLib
  // there has not yet read XDG_DATA_DIRS, whatever earlier tests looked up.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(LookUpDesktopEntriesAndExit(), testing::ExitedWithCode(0), "");
}

TEST_F(ApplicationInfoTest, PreferredLanguages) {
  ScopedEnv lc_all("LC_ALL", std::nullopt);
  // Repeats are kept: "en_US.UTF-8" expands to itself, "en_US", "en.UTF-8" and "en", and dropping
  // the codesets leaves "en-US" twice and "en" twice.
  struct Case {
    const char* language_env;
    std::vector<std::string> expected;
  } cases[] = {
      // GLib expands each entry to its fallbacks and ends with "C".
      {"pt_BR:en", {"pt-BR", "pt", "en"}},
      {"en_US.UTF-8", {"en-US", "en-US", "en", "en"}},
      {"C", {}},
      // The POSIX locale with a codeset names no language either.
      {"C.UTF-8", {}},
      {"POSIX:fr", {"fr"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language_env);
    ScopedEnv language("LANGUAGE", c.language_env);
    EXPECT_EQ(c.expected, GetPreferredLanguages());
  }
}

// Parts are told apart by shape as well as place: in "zh_hant_tw" the four-letter "hant" is a
// script and "tw" the region. A plain modifier such as "@latin" is kept, but
// "@collation=phonebook", a key with a value, is dropped. The POSIX locale gets no special
// treatment at this level: "C.UTF-8" becomes "c", and leaving it out is up to
// GetPreferredLanguages.
TEST(CanonicalizeLocaleNameTest, Table) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"en_US.UTF-8", "en-US"},
      {"en_US", "en-US"},
      {"en.UTF-8", "en"},
      {"EN_us", "en-US"},
      {"pt-br", "pt-BR"},
      {"es_419", "es-419"},
      {"zh_hant_tw", "zh-Hant-TW"},
      {"sr_RS@latin", "sr-RS-latin"},
      {"de_DE.ISO-8859-15@euro", "de-DE-euro"},
      {"ca_ES@valencia", "ca-ES-valencia"},
      {"en_US_POSIX", "en-US-posix"},
      {"de@collation=phonebook", "de"},
      {"_US", "und-US"},
      {"", "und"},
      {"C.UTF-8", "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.expected, CanonicalizeLocaleName(c.input));
  }
}

}  // namespace
}  // namespace kestrune
