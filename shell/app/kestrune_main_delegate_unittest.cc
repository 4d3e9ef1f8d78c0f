/*
 * Checks the delegate's choices by process type and switches, and resource loading as seen through
 * the content client. Much of what is tested is process-wide: the command line, the process type,
 * the current browser client, the shared resource bundle and a path override. Scoped objects or
 * TearDown therefore put it back, and tests that need a clean start assert it first.
 */
#include "shell/app/kestrune_main_delegate.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "content/test_support/scoped_process_command_line.h"
#include "gtest/gtest.h"
#include "shell/app/kestrune_content_client.h"
#include "shell/browser/kestrune_browser_client.h"
#include "shell/common/fuses.h"
#include "shell/common/process_util.h"
#include "shell/common/resource_bundle_loader.h"
#include "shell/renderer/kestrune_renderer_client.h"
#include "shell/renderer/kestrune_sandboxed_renderer_client.h"
#include "ui/base/resource/data_pack.h"
#include "ui/base/resource/resource_bundle.h"

namespace kestrune {
namespace {

// The snapshot fuse is a byte of the executable file; tests/shell flips it
// in a copy of this binary and says so through this variable, so that both
// states are checked.
std::optional<bool> ExpectedSnapshotFuse() {
  const char* value = std::getenv("KESTRUNE_EXPECT_SNAPSHOT_FUSE");
  // Unset and empty both mean that nothing is expected. Otherwise "1" means on and any other
  // value, such as "0", means off.
  if (!value || !*value)
    return std::nullopt;
  return std::string_view(value) == "1";
}

TEST(KestruneMainDelegateTest, BrowserV8SnapshotFilenameByProcessType) {
  const bool fuse = fuses::IsLoadBrowserProcessSpecificV8SnapshotEnabled();
  // The condition tests whether there is an expectation, not its value, so an expected "off" is
  // compared too.
  if (std::optional<bool> expected = ExpectedSnapshotFuse()) {
    ASSERT_EQ(*expected, fuse);
  }

  struct Case {
    const char* type;
    bool is_browser;
  };
  const Case cases[] = {
      {"", true},         {"renderer", false},
      {"utility", false}, {"gpu-process", false},
      {"zygote", false},  {"relauncher", false},
  };
  KestruneMainDelegate delegate;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type \"") + c.type + "\"");
    ScopedProcessTypeForTesting process_type(c.type);
    // The whole of "is_browser && fuse" is the condition: with the fuse off every row expects an
    // empty name, with it on only the browser row expects the file.
    EXPECT_EQ(c.is_browser && fuse ? "browser_v8_context_snapshot.bin" : "",
              delegate.GetBrowserV8SnapshotFilename());
  }
}

TEST(KestruneMainDelegateTest, RendererClientFollowsTheSandboxSwitches) {
  struct Case {
    std::vector<std::string> argv;
    bool sandboxed;
  };
  const Case cases[] = {
      {{"kestrune", "--type=renderer"}, true},
      {{"kestrune", "--type=renderer", "--no-sandbox"}, false},
      {{"kestrune", "--type=renderer", "--no-sandbox", "--enable-sandbox"},
       true},
  };
  for (const Case& c : cases) {
    content::ScopedProcessCommandLine command_line(c.argv);
    KestruneMainDelegate delegate;
    // The delegate owns this client, so the pointer is good only until the end of the loop body.
    content::ContentRendererClient* client =
        delegate.CreateContentRendererClient();
    ASSERT_TRUE(client);
    EXPECT_EQ(c.sandboxed,
              dynamic_cast<SandboxedRendererClient*>(client) != nullptr);
    // The first cast alone would accept any other class when no sandbox is wanted; this one
    // requires the Node client then, and rules it out when sandboxed.
    EXPECT_EQ(!c.sandboxed,
              dynamic_cast<NodeRendererClient*>(client) != nullptr);
  }
}

// The factory builds the new client before the old one is destroyed, so two exist for a moment.
// Destroying the old one must not clear the pointer that Get() returns, as it already names the
// new one.
TEST(KestruneMainDelegateTest, BrowserClientFactoryReplacesTheInstance) {
  {
    KestruneMainDelegate delegate;
    content::ContentBrowserClient* first =
        delegate.CreateContentBrowserClient();
    EXPECT_EQ(first, KestruneBrowserClient::Get());
    content::ContentBrowserClient* second =
        delegate.CreateContentBrowserClient();
    // The old client went away after the new one took its place.
    EXPECT_EQ(second, KestruneBrowserClient::Get());
  }
  // Leaving the block destroyed the delegate and with it the last client.
  EXPECT_EQ(nullptr, KestruneBrowserClient::Get());
}

TEST(KestruneMainDelegateTest, RelauncherTypeIsRunByTheDelegate) {
  KestruneMainDelegate delegate;
  // An empty command line gives the relauncher nothing to work with; only the fact that it returns
  // a code is checked, not which code.
  base::CommandLine command_line(base::CommandLine::NO_PROGRAM);
  auto relauncher = delegate.RunProcess(
      "relauncher", content::MainFunctionParams(&command_line));
  EXPECT_TRUE(std::holds_alternative<int>(relauncher));
  // "relauncher2" shows that the type is compared as a whole, not by prefix.
  for (const char* type : {"", "renderer", "utility", "relauncher2"}) {
    auto result =
        delegate.RunProcess(type, content::MainFunctionParams(&command_line));
    ASSERT_TRUE(std::holds_alternative<content::MainFunctionParams>(result))
        << type;
    EXPECT_EQ(&command_line,
              std::get<content::MainFunctionParams>(result).command_line);
  }
}

// Redirects the module directory to a fresh temporary one, so that LoadResourceBundle finds just
// the packs a test has written there.
class LoadResourceBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A bundle left by an earlier test would be kept by the next load and hide the packs written
    // here.
    ASSERT_FALSE(ui::ResourceBundle::HasSharedInstance());
    ASSERT_TRUE(dir_.CreateUniqueTempDir());
    ASSERT_TRUE(base::PathService::Override(base::DIR_MODULE, dir_.GetPath()));
  }
  void TearDown() override {
    // This runs before dir_ is destroyed, so the bundle is gone before the pack files are deleted.
    ui::ResourceBundle::CleanupSharedInstance();
    base::PathService::RemoveOverrideForTests(base::DIR_MODULE);
  }

  // A failed ASSERT leaves only this helper; the calling test records the failure and carries on.
  void WritePack(const base::FilePath& path,
                 const std::map<int, std::string_view>& resources) {
    // Needed for the locale pack, whose "locales" directory does not exist yet in the new
    // temporary one.
    ASSERT_TRUE(base::CreateDirectory(path.DirName()));
    ASSERT_TRUE(ui::DataPack::WritePack(path, resources));
  }

  base::ScopedTempDir dir_;
};

TEST_F(LoadResourceBundleTest, LoadsResourcesPakAndTheLocale) {
  WritePack(dir_.GetPath().Append("resources.pak"), {{7, "seven"}});
  WritePack(dir_.GetPath().Append("locales").Append("de.pak"),
            {{100, "Hallo"}});

  EXPECT_EQ("de", LoadResourceBundle("de"));

  // The content client reads through the shared bundle.
  KestruneContentClient client;
  EXPECT_EQ("seven", client.GetDataResource(7, ui::kScaleFactorNone));
  // An unknown id gives an empty view here but a null pointer from GetDataResourceBytes below.
  EXPECT_EQ("", client.GetDataResource(8, ui::kScaleFactorNone));
  std::shared_ptr<const std::string> bytes = client.GetDataResourceBytes(7);
  ASSERT_TRUE(bytes);
  EXPECT_EQ("seven", *bytes);
  EXPECT_FALSE(client.GetDataResourceBytes(8));
  EXPECT_EQ(u"Hallo", client.GetLocalizedString(100));
  EXPECT_EQ(u"", client.GetLocalizedString(101));

  // A second load keeps the bundle it finds.
  EXPECT_EQ("de", LoadResourceBundle("fr"));
  EXPECT_EQ("seven", client.GetDataResource(7, ui::kScaleFactorNone));
}

TEST_F(LoadResourceBundleTest, MissingPackIsTolerated) {
  // No language is asked for and no pack exists, so the test requires some locale name without
  // fixing which.
  std::string locale = LoadResourceBundle("");
  EXPECT_FALSE(locale.empty());
  // The bundle exists even without packs, so the empty answers below come from the bundle itself
  // and not from the client's check for a missing one.
  ASSERT_TRUE(ui::ResourceBundle::HasSharedInstance());
  KestruneContentClient client;
  EXPECT_EQ("", client.GetDataResource(7, ui::kScaleFactorNone));
  EXPECT_FALSE(client.GetDataResourceBytes(7));
}

TEST(KestruneContentClientResourcesTest, WithoutBundleAnswersAreEmpty) {
  // The test means something only with no bundle loaded, which is why LoadResourceBundleTest must
  // clean up after itself.
  ASSERT_FALSE(ui::ResourceBundle::HasSharedInstance());
  KestruneContentClient client;
  EXPECT_EQ("", client.GetDataResource(1, ui::kScaleFactorNone));
  EXPECT_FALSE(client.GetDataResourceBytes(1));
  EXPECT_EQ(u"", client.GetLocalizedString(1));
}

}  // namespace
}  // namespace kestrune
