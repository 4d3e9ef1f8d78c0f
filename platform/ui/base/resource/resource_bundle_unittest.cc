/*
 * Tests the shared bundle against pack files written to a temporary directory that stands in for
 * the executable's. The fixture redirects the module path, and tests write their packs before
 * initialization reads them. As the bundle is process-wide, it has to be gone before the next
 * initialization, or that call would keep the old one. The cases cover locale choice, missing and
 * damaged packs, repeated initialization, scale order, lifetime of views and refused locale names.
 */
#include "ui/base/resource/resource_bundle.h"

#include <stdlib.h>
#include <string.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/base_paths.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/path_service.h"
#include "base/test_support/scoped_environment_variable.h"
#include "gtest/gtest.h"
#include "ui/base/resource/data_pack.h"

namespace ui {
namespace {

// The id of the one string in a test locale pack; the id after it serves as one that is missing.
constexpr int kLocaleMarker = 1;

using ScopedEnv = base::test::ScopedEnvironmentVariable;

// The executable's directory is a temp dir, so the bundle finds the locale
// packs the test writes there.
class ResourceBundleTest : public testing::Test {
 protected:
  void SetUp() override {
    // The directory must exist before the override can name it. The last assertion catches a
    // bundle left over from an earlier test.
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    ASSERT_TRUE(base::PathService::Override(base::DIR_MODULE, dir()));
    ASSERT_FALSE(ResourceBundle::HasSharedInstance());
  }
  void TearDown() override {
    // Runs also when a test stopped at a failed assertion, and does nothing if the test has
    // already cleaned up.
    ResourceBundle::CleanupSharedInstance();
    base::PathService::RemoveOverrideForTests(base::DIR_MODULE);
  }

  const base::FilePath& dir() const { return temp_.GetPath(); }

  void WritePack(const base::FilePath& path,
                 const std::map<int, std::string_view>& resources) {
    // A fresh temporary directory has no "locales" directory yet. A failed ASSERT here leaves this
    // helper, not the calling test.
    ASSERT_TRUE(base::CreateDirectory(path.DirName()));
    ASSERT_TRUE(DataPack::WritePack(path, resources));
  }
  // A locale pack whose marker string names the locale.
  void WriteLocale(const std::string& locale) {
    // The map holds a view of `locale`, which stays alive until WritePack() has returned.
    WritePack(dir().Append("locales").Append(locale + ".pak"),
              {{kLocaleMarker, locale}});
  }

 private:
  base::ScopedTempDir temp_;
};

// With packs for "de", "en-US" and "fr-CA", each row gives a requested locale, a desktop
// preference and the pack that should win. "de_CH.UTF-8@euro" becomes "de-CH", has no pack and
// ends at "de". "de/../fr-CA" is refused as a name, so the desktop's "ja" is tried, which ends at
// "en-US".
TEST_F(ResourceBundleTest, LocaleChoice) {
  WriteLocale("de");
  WriteLocale("en-US");
  WriteLocale("fr-CA");
  struct Case {
    const char* requested;
    const char* language_env;  // LANGUAGE, the desktop's preference.
    const char* loaded;
  } cases[] = {
      {"fr-CA", "de", "fr-CA"},
      // The language alone when the region has no pack of its own.
      {"de-AT", "fr_CA", "de"},
      {"ja", "de", "en-US"},
      // No preference, or one that is not a locale name: the desktop's.
      {"", "fr_CA.UTF-8", "fr-CA"},
      {"", "de_CH.UTF-8@euro", "de"},
      {"../locales/de", "fr_CA", "fr-CA"},
      {"de/../fr-CA", "ja", "en-US"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.requested) + " / " + c.language_env);
    // Set before initialization, which reads the desktop's languages, and restored at the end of
    // the iteration.
    ScopedEnv language("LANGUAGE", c.language_env);
    EXPECT_EQ(c.loaded, ResourceBundle::InitSharedInstanceWithLocale(
                            c.requested, nullptr,
                            ResourceBundle::DO_NOT_LOAD_COMMON_RESOURCES));
    ResourceBundle& bundle = ResourceBundle::GetSharedInstance();
    EXPECT_EQ(c.loaded, bundle.loaded_locale());
    EXPECT_TRUE(bundle.has_locale_pack());
    // The iterator range widens each char to a char16_t, which is enough for these ASCII names.
    EXPECT_EQ(std::u16string(c.loaded, c.loaded + strlen(c.loaded)),
              bundle.GetLocalizedString(kLocaleMarker));
    EXPECT_EQ(u"", bundle.GetLocalizedString(kLocaleMarker + 1));
    // Without this the next row would get the bundle of this one back.
    ResourceBundle::CleanupSharedInstance();
  }
}

TEST_F(ResourceBundleTest, WorksWithoutAnyPack) {
  // The temporary directory is empty, so "de" and "en-US" both fail to load; the fallback name is
  // returned all the same.
  EXPECT_EQ("en-US",
            ResourceBundle::InitSharedInstanceWithLocale(
                "de", nullptr, ResourceBundle::DO_NOT_LOAD_COMMON_RESOURCES));
  ResourceBundle& bundle = ResourceBundle::GetSharedInstance();
  EXPECT_FALSE(bundle.has_locale_pack());
  EXPECT_EQ(u"", bundle.GetLocalizedString(kLocaleMarker));

  // Missing and damaged packs are skipped; the bundle keeps working.
  ASSERT_TRUE(base::WriteFile(dir().Append("damaged.pak"), "KPAK\1\0\0\0"));
  // "resources.pak" was not written by this test, so this is the missing file.
  bundle.AddDataPackFromPath(dir().Append("resources.pak"), kScaleFactorNone);
  bundle.AddDataPackFromPath(dir().Append("damaged.pak"), kScaleFactorNone);
  bundle.AddDataPackFromBuffer("not a pack", kScaleFactorNone);
  EXPECT_EQ("", bundle.GetRawDataResource(0));
  // Null, where the view above is merely empty, tells a missing resource from one of zero length.
  EXPECT_EQ(nullptr, bundle.LoadDataResourceBytes(0));
}

TEST_F(ResourceBundleTest, AnExistingBundleIsKept) {
  WriteLocale("de");
  WriteLocale("en-US");
  ASSERT_EQ("de",
            ResourceBundle::InitSharedInstanceWithLocale(
                "de", nullptr, ResourceBundle::DO_NOT_LOAD_COMMON_RESOURCES));
  ResourceBundle* first = &ResourceBundle::GetSharedInstance();
  // The "en-US" pack exists and would load, so getting "de" shows that the second request was not
  // acted on.
  EXPECT_EQ("de", ResourceBundle::InitSharedInstanceWithLocale(
                      "en-US", nullptr,
                      ResourceBundle::DO_NOT_LOAD_COMMON_RESOURCES));
  // The same address shows that the bundle was kept, not rebuilt with the same locale.
  EXPECT_EQ(first, &ResourceBundle::GetSharedInstance());
  ResourceBundle::CleanupSharedInstance();
  EXPECT_FALSE(ResourceBundle::HasSharedInstance());
}

// Id 10 is in all three packs with different contents, while 11, 12 and 20 are in one pack each,
// so the text returned tells which pack answered.
TEST_F(ResourceBundleTest, ScaleLookup) {
  WritePack(dir().Append("resources.pak"), {{10, "plain"}, {20, "script"}});
  WritePack(dir().Append("resources_100_percent.pak"),
            {{10, "1x"}, {12, "only 1x"}});
  WritePack(dir().Append("resources_200_percent.pak"),
            {{10, "2x"}, {11, "only 2x"}});
  // Loads the 100% and 200% packs by their fixed names, so they must be written first. There is no
  // locale pack here, which raw lookups do not need.
  ResourceBundle::InitSharedInstanceWithLocale(
      "en-US", nullptr, ResourceBundle::LOAD_COMMON_RESOURCES);
  ResourceBundle& bundle = ResourceBundle::GetSharedInstance();
  // Added last, yet a lookup of id 10 without scale finds "plain", as packs of the asked scale are
  // searched before the 100% ones.
  bundle.AddDataPackFromPath(dir().Append("resources.pak"), kScaleFactorNone);

  struct Case {
    int id;
    ResourceScaleFactor scale;
    const char* expected;
  } cases[] = {
      // Packs of the asked scale come first, whatever the order they were
      // added in.
      {10, kScaleFactorNone, "plain"},
      {10, k100Percent, "1x"},
      {10, k200Percent, "2x"},
      {20, k200Percent, "script"},
      {12, k200Percent, "only 1x"},
      // 200% resources only serve 200% lookups.
      {11, kScaleFactorNone, ""},
      {11, k100Percent, ""},
      {11, k200Percent, "only 2x"},
      {99, k200Percent, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " @" << c.scale);
    EXPECT_EQ(c.expected, bundle.GetRawDataResourceForScale(c.id, c.scale));
  }
  EXPECT_EQ("script", bundle.GetRawDataResource(20));
  std::shared_ptr<const std::string> bytes = bundle.LoadDataResourceBytes(20);
  ASSERT_TRUE(bytes);
  EXPECT_EQ("script", *bytes);
  // Id 11 is in the 200% pack alone, and this call searches without a scale.
  EXPECT_EQ(nullptr, bundle.LoadDataResourceBytes(11));
}

// Takes a view, then adds 38 more packs so that the list has to grow. Equal contents alone could
// come from a copy, so the data pointers are compared too.
TEST_F(ResourceBundleTest, ViewsSurviveLaterPacks) {
  ResourceBundle::InitSharedInstanceWithLocale(
      "en-US", nullptr, ResourceBundle::DO_NOT_LOAD_COMMON_RESOURCES);
  ResourceBundle& bundle = ResourceBundle::GetSharedInstance();
  std::optional<std::string> first = DataPack::Serialize({{1, "first"}});
  ASSERT_TRUE(first);
  bundle.AddDataPackFromBuffer(*first, kScaleFactorNone);
  std::string_view view = bundle.GetRawDataResource(1);
  for (int i = 2; i < 40; ++i) {
    std::optional<std::string> more =
        DataPack::Serialize({{i, std::string(100, 'x')}});
    ASSERT_TRUE(more);
    bundle.AddDataPackFromBuffer(*more, kScaleFactorNone);
  }
  EXPECT_EQ("first", view);
  EXPECT_EQ(view.data(), bundle.GetRawDataResource(1).data());
}

TEST_F(ResourceBundleTest, LocaleFilePathRefusesOtherFiles) {
  EXPECT_EQ(dir().Append("locales/pt-BR.pak"),
            ResourceBundle::GetLocaleFilePath("pt-BR"));
  EXPECT_EQ(dir().Append("locales/zh_TW.pak"),
            ResourceBundle::GetLocaleFilePath("zh_TW"));
  // The last name has 33 characters, one more than allowed; the others are empty or hold a '.', a
  // '/' or a line break.
  for (const char* bad : {"", "..", "../x", "a/b", "de.pak", "de\n",
                          "abcdefghijklmnopqrstuvwxyzabcdefg"}) {
    SCOPED_TRACE(bad);
    EXPECT_TRUE(ResourceBundle::GetLocaleFilePath(bad).empty());
  }
}

}  // namespace
}  // namespace ui
