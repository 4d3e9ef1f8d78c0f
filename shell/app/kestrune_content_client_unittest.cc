/*
 * Checks which schemes and plug-in records KestruneContentClient adds for each process type. The
 * scheme tests combine a fake process command line with a fake process type, because
 * AddAdditionalSchemes reads the switches only when the type is "utility". Exact, ordered matches
 * are used, so a surplus, missing or misplaced entry fails.
 */
#include "shell/app/kestrune_content_client.h"

#include <string>
#include <vector>

#include "base/strings/utf_string_conversions.h"
#include "content/public/common/content_plugin_info.h"
#include "content/test_support/scoped_process_command_line.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "shell/common/process_util.h"

namespace kestrune {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The command line is a fixture member, so it is in place before a test body starts and lasts
// until the body is over. The process type is left to each test.
class KestruneContentClientSchemesTest : public ::testing::Test {
 protected:
  // The scheme-list switches as the browser copies them to its children,
  // blanks and an empty entry included.
  content::ScopedProcessCommandLine command_line_{{
      "kestrune",
      "--standard-schemes= app ,, store ",
      "--secure-schemes=app",
      "--bypasscsp-schemes=store",
      "--cors-schemes=app,store",
      "--service-worker-schemes=app",
      "--fetch-schemes=app",
      "--streaming-schemes=store",
      "--code-cache-schemes=app",
  }};
};

TEST_F(KestruneContentClientSchemesTest, UtilityProcessReadsTheSwitches) {
  // The type is set separately, as the fixture's command line has no "--type" switch.
  ScopedProcessTypeForTesting utility("utility");
  KestruneContentClient client;
  content::ContentClient::Schemes schemes;
  // Entries already present are kept in front.
  schemes.standard_schemes.push_back("earlier");
  client.AddAdditionalSchemes(&schemes);

  // " app ,, store " yields "app" and "store": blanks are trimmed, the empty entry is dropped and
  // the order is kept.
  EXPECT_THAT(schemes.standard_schemes,
              ElementsAre("earlier", "app", "store", "chrome-extension"));
  EXPECT_THAT(schemes.secure_schemes, ElementsAre("app", "chrome-extension"));
  EXPECT_THAT(schemes.csp_bypassing_schemes,
              ElementsAre("store", "chrome-extension"));
  EXPECT_THAT(schemes.cors_enabled_schemes,
              ElementsAre("app", "store", "chrome-extension"));
  EXPECT_THAT(schemes.service_worker_schemes,
              ElementsAre("app", "file", "chrome-extension"));
  // No switch exists for this list, so only the fixed entry appears.
  EXPECT_THAT(schemes.savable_schemes, ElementsAre("chrome-extension"));
  // The renderer's own lists are not the utility process's business.
  EXPECT_THAT(schemes.fetch_schemes, IsEmpty());
  // The fixture does pass switches for these lists, so finding them empty shows that the client
  // ignores those switches, not that they were absent.
  EXPECT_THAT(schemes.streaming_schemes, IsEmpty());
  EXPECT_THAT(schemes.code_cache_schemes, IsEmpty());
}

// The same switches are present here, yet none of their schemes may show up. The empty type stands
// for the browser.
TEST_F(KestruneContentClientSchemesTest, OtherProcessesAddOnlyTheirOwn) {
  for (const char* type : {"renderer", "", "gpu-process"}) {
    SCOPED_TRACE(std::string("type \"") + type + "\"");
    // Declared inside the loop so that each type is undone before the next one is set.
    ScopedProcessTypeForTesting process_type(type);
    KestruneContentClient client;
    content::ContentClient::Schemes schemes;
    client.AddAdditionalSchemes(&schemes);

    EXPECT_THAT(schemes.standard_schemes, ElementsAre("chrome-extension"));
    EXPECT_THAT(schemes.secure_schemes, ElementsAre("chrome-extension"));
    EXPECT_THAT(schemes.csp_bypassing_schemes, ElementsAre("chrome-extension"));
    EXPECT_THAT(schemes.cors_enabled_schemes, ElementsAre("chrome-extension"));
    EXPECT_THAT(schemes.savable_schemes, ElementsAre("chrome-extension"));
    EXPECT_THAT(schemes.service_worker_schemes,
                ElementsAre("file", "chrome-extension"));
  }
}

// This is a plain TEST because it needs its own command line in place of the fixture's. It covers
// three ways to add nothing: an empty value, a value of blanks and commas, and no switch at all,
// as for the CORS list.
TEST(KestruneContentClientSchemesEdgeTest, AbsentOrBlankSwitchesAddNothing) {
  content::ScopedProcessCommandLine command_line(
      {"kestrune", "--standard-schemes=", "--secure-schemes= , ,"});
  ScopedProcessTypeForTesting utility("utility");
  KestruneContentClient client;
  content::ContentClient::Schemes schemes;
  client.AddAdditionalSchemes(&schemes);
  EXPECT_THAT(schemes.standard_schemes, ElementsAre("chrome-extension"));
  EXPECT_THAT(schemes.secure_schemes, ElementsAre("chrome-extension"));
  EXPECT_THAT(schemes.cors_enabled_schemes, ElementsAre("chrome-extension"));
}

TEST(KestruneContentClientTest, AddPluginsAppendsThePdfViewer) {
  KestruneContentClient client;
  // One entry is there beforehand, to show that the call appends and does not overwrite.
  std::vector<content::ContentPluginInfo> plugins(1);
  plugins[0].name = u"existing";

  client.AddPlugins(&plugins);
  // Fatal on purpose, since plugins[1] is read below.
  ASSERT_EQ(2u, plugins.size());
  EXPECT_EQ(u"existing", plugins[0].name);

  // This reference points into the vector and may dangle once the vector grows, so every check
  // through it must stay above the second AddPlugins call.
  const content::ContentPluginInfo& pdf = plugins[1];
  EXPECT_TRUE(pdf.is_internal);
  EXPECT_TRUE(pdf.is_out_of_process);
  EXPECT_EQ("internal-pdf-viewer", pdf.path.value());
  EXPECT_EQ(u"Chromium PDF Plugin", pdf.name);
  EXPECT_EQ(u"Portable Document Format", pdf.description);
  ASSERT_EQ(1u, pdf.mime_types.size());
  EXPECT_EQ("application/x-google-chrome-pdf", pdf.mime_types[0].mime_type);
  EXPECT_THAT(pdf.mime_types[0].file_extensions, ElementsAre("pdf"));
  EXPECT_EQ(u"Portable Document Format", pdf.mime_types[0].description);

  // One more entry per call.
  client.AddPlugins(&plugins);
  EXPECT_EQ(3u, plugins.size());
}

}  // namespace
}  // namespace kestrune
