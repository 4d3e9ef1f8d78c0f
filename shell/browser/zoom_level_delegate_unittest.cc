/*
 * Checks ZoomLevelDelegate against real files: a run builds a PartitionPrefs and a HostZoomMap on
 * a temporary directory, which is also the partition's path. The tests either change levels in one
 * run and then look at the file and at a second run, or write the file by hand and look at what a
 * run loads from it. Two tests stand apart and check only the partition key and the level
 * arithmetic.
 */
#include "shell/browser/zoom_level_delegate.h"

#include <memory>
#include <optional>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/hash/legacy_hash.h"
#include "base/json/json_reader.h"
#include "base/test_support/task_environment.h"
#include "base/values.h"
#include "components/prefs/pref_service.h"
#include "components/prefs/scoped_user_pref_update.h"
#include "content/public/browser/host_zoom_map.h"
#include "gtest/gtest.h"
#include "shell/browser/partition_prefs.h"

namespace kestrune {
namespace {

using content::HostZoomMap;

class ZoomLevelDelegateTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.CreateUniqueTempDir()); }

  base::FilePath partition() const { return dir_.GetPath(); }

  // The levels of the partition as written in its "Preferences" file.
  std::optional<base::Value::Dict> StoredLevels() {
    std::string text;
    if (!base::ReadFileToString(
            partition().Append(PartitionPrefs::kPreferencesFilename), &text)) {
      // No result means no readable file; an empty dictionary means a readable file without levels
      // for this partition.
      return std::nullopt;
    }
    std::optional<base::Value> json = base::JSONReader::Read(text);
    if (!json || !json->is_dict()) return std::nullopt;
    // A dot in a preference name is a level of nesting in the file, hence the dotted path.
    const base::Value::Dict* levels =
        json->GetDict().FindDictByDottedPath("partition.per_host_zoom_levels");
    if (!levels) return base::Value::Dict();
    const base::Value::Dict* mine =
        levels->FindDict(ZoomLevelDelegate::PartitionKey(partition()));
    return mine ? mine->Clone() : base::Value::Dict();
  }

  // One run of the partition: its preferences, its map and the delegate
  // that loads and keeps the map's levels.
  struct Run {
    explicit Run(const base::FilePath& path) : prefs(path) {
      map.SetZoomLevelDelegate(
          std::make_unique<ZoomLevelDelegate>(prefs.prefs(), path));
    }
    // Detaches the delegate while `map` and `prefs`, to which it holds plain pointers, are both
    // alive. The members then go in reverse order, the map before the preferences.
    ~Run() { map.SetZoomLevelDelegate(nullptr); }
    PartitionPrefs prefs;
    HostZoomMap map;
  };

  base::test::TaskEnvironment env_;
  base::ScopedTempDir dir_;
};

// The key indexes stored dictionaries, so it must never change: these are
// values of the function's first published form.
TEST_F(ZoomLevelDelegateTest, PartitionKeysAreTheDecimalHashOfThePath) {
  EXPECT_EQ(0x9ae16a3b2f90404fULL, base::legacy::CityHash64(""));
  EXPECT_EQ("11160318154034397263",
            ZoomLevelDelegate::PartitionKey(base::FilePath("")));
  // Every length class of the function gives a value of its own, and the
  // same path always the same key.
  std::string seen;
  for (size_t length : {1u, 4u, 9u, 17u, 33u, 65u, 200u}) {
    std::string path(length, 'p');
    std::string key = ZoomLevelDelegate::PartitionKey(base::FilePath(path));
    EXPECT_EQ(key, ZoomLevelDelegate::PartitionKey(base::FilePath(path)));
    // The commas on both sides keep a key from matching inside a longer one, as 12 would in 3124.
    EXPECT_EQ(std::string::npos, seen.find("," + key + ",")) << length;
    seen += "," + key + ",";
  }
}

TEST_F(ZoomLevelDelegateTest, HostLevelsAreKeptAcrossRunsAndTemporaryOnesAreNot) {
  {
    Run run(partition());
    run.map.SetZoomLevelForHost("a.test", 1.0);
    run.map.SetZoomLevelForHost("b.test", -2.5);
    run.map.SetZoomLevelForHost("c.test", 3.0);
    // Back to the default: the host is no longer kept.
    run.map.SetZoomLevelForHost("c.test", 0.0);
    // Neither temporary nor scheme-and-host levels are kept.
    run.map.SetTemporaryZoomLevel(content::GlobalRenderFrameHostId(7, 1), 4.0);
    run.map.SetZoomLevelForHostAndScheme("https", "d.test", 2.0);
  }
  // StoredLevels sees only what is on disk, so pending tasks run before it reads.
  env_.RunUntilIdle();

  std::optional<base::Value::Dict> stored = StoredLevels();
  ASSERT_TRUE(stored);
  EXPECT_EQ(2u, stored->size()) << base::Value(stored->Clone());
  EXPECT_EQ(1.0, stored->FindDouble("a.test"));
  EXPECT_EQ(-2.5, stored->FindDouble("b.test"));

  Run again(partition());
  // A level set by host alone answers for both schemes asked here, http and file.
  EXPECT_DOUBLE_EQ(1.0, again.map.GetZoomLevelForHostAndScheme("http", "a.test"));
  EXPECT_DOUBLE_EQ(-2.5,
                   again.map.GetZoomLevelForHostAndScheme("file", "b.test"));
  EXPECT_FALSE(again.map.HasZoomLevel("http", "c.test"));
  EXPECT_FALSE(again.map.HasZoomLevel("https", "d.test"));
}

TEST_F(ZoomLevelDelegateTest, StoredEntriesThatAreNoLevelsAreDroppedOnLoad) {
  const std::string key = ZoomLevelDelegate::PartitionKey(partition());
  const std::string other = ZoomLevelDelegate::PartitionKey(
      partition().Append("other"));
  // Of this partition's five entries only good.test is a usable level: word.test is text,
  // list.test a list, one host is empty and same.test equals the default of 0.5.
  ASSERT_TRUE(base::WriteFile(
      partition().Append(PartitionPrefs::kPreferencesFilename),
      "{\"partition\":{\"default_zoom_level\":{\"" + key + "\":0.5,\"" +
          other + "\":9},\"per_host_zoom_levels\":{\"" + key +
          "\":{\"good.test\":2,\"word.test\":\"2\",\"\":1,\"same.test\":0.5,"
          "\"list.test\":[1]},\"" + other + "\":{\"x.test\":1}}}}"));
  {
    Run run(partition());
    EXPECT_DOUBLE_EQ(0.5, run.map.GetDefaultZoomLevel());
    EXPECT_EQ(1u, run.map.host_levels().size());
    EXPECT_DOUBLE_EQ(2, run.map.GetZoomLevelForHostAndScheme("http", "good.test"));
    // The entry did not reach the map either, so the default answers.
    EXPECT_DOUBLE_EQ(0.5,
                     run.map.GetZoomLevelForHostAndScheme("http", "word.test"));
  }
  env_.RunUntilIdle();
  std::optional<base::Value::Dict> stored = StoredLevels();
  ASSERT_TRUE(stored);
  EXPECT_EQ(1u, stored->size()) << base::Value(stored->Clone());
  // The file holds the integer 2, which FindDouble returns as 2.0.
  EXPECT_EQ(2.0, stored->FindDouble("good.test"));

  // Another partition's entries are not this one's to drop.
  std::string text;
  ASSERT_TRUE(base::ReadFileToString(
      partition().Append(PartitionPrefs::kPreferencesFilename), &text));
  // Searches the raw text, since StoredLevels looks only under this partition's key.
  EXPECT_NE(std::string::npos, text.find("x.test")) << text;
}

TEST_F(ZoomLevelDelegateTest, ADefaultLevelThatIsNoNumberCountsAsZero) {
  const std::string key = ZoomLevelDelegate::PartitionKey(partition());
  ASSERT_TRUE(base::WriteFile(
      partition().Append(PartitionPrefs::kPreferencesFilename),
      "{\"partition\":{\"default_zoom_level\":{\"" + key + "\":\"big\"}}}"));
  Run run(partition());
  // FindDouble finds no number in the text, and InitHostZoomMap falls back to 0.
  EXPECT_DOUBLE_EQ(0, run.map.GetDefaultZoomLevel());
}

TEST_F(ZoomLevelDelegateTest, LevelsAndFactorsConvertAndCompareAsTheEngineDoes) {
  struct {
    double factor;
    double level;
  } cases[] = {{1.0, 0.0}, {1.2, 1.0}, {1.44, 2.0}, {1 / 1.2, -1.0},
               {2.0, 3.8017840169239308}, {0.25, -7.6035680338478615}};
  // A factor is 1.2 to the power of its level: 1.44 is level 2, and 0.25, being two halvings, has
  // minus twice the level of 2.0.
  for (const auto& c : cases) {
    EXPECT_NEAR(c.level, HostZoomMap::ZoomFactorToZoomLevel(c.factor), 1e-9)
        << c.factor;
    EXPECT_NEAR(c.factor, HostZoomMap::ZoomLevelToZoomFactor(c.level), 1e-9)
        << c.level;
  }
  // A difference of 0.001 still counts as equal, so a host level that close to the default is not
  // stored.
  EXPECT_TRUE(HostZoomMap::ZoomValuesEqual(1.0, 1.001));
  EXPECT_FALSE(HostZoomMap::ZoomValuesEqual(1.0, 1.0011));
}

}  // namespace
}  // namespace kestrune
