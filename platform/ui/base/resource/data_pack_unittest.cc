/*
 * Checks the pack format from several sides: a round trip through a file, an empty pack,
 * hand-built packs that break the rules, unreadable paths, and packs written by the command-line
 * tool. The damaged packs are assembled from raw integers because the writer computes its own
 * counts and offsets and so cannot produce them. Each test uses its own DataPack and, where files
 * are needed, its own temporary directory.
 */
#include "ui/base/resource/data_pack.h"

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "base/process/launch.h"
#include "gtest/gtest.h"

namespace ui {
namespace {

// Encodes apart from the writer's own helper, so a wrong byte order there would show up as a
// refused pack.
std::string Uint32(uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xff));
  return out;
}

// A pack built by hand: entries given as (id, offset), then the end offset
// and the data, so that each rule of the format can be broken on purpose.
std::string RawPack(const std::vector<std::pair<uint32_t, uint32_t>>& entries,
                    uint32_t end_offset,
                    const std::string& data,
                    uint32_t version = 1) {
  // The count always matches the entries given; cases that need a false count splice their own
  // header.
  std::string out = "KPAK" + Uint32(version) + Uint32(entries.size());
  for (const auto& [id, offset] : entries)
    out += Uint32(id) + Uint32(offset);
  out += Uint32(end_offset);
  return out + data;
}

TEST(DataPackTest, RoundTripThroughFile) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath path = temp.GetPath().Append("test.pak");
  // The explicit length keeps the zero bytes, which would otherwise end the string early.
  const std::string binary("\0\x01\xff\0", 4);
  // The map sorts the ids to 1, 4, 7, 1000000. With four entries the table ends at 12 + 32 + 4 =
  // 48, so "one" is at 48, "four" at 51, and the empty resource begins and ends at 55. The last
  // value is a view, so `binary` must outlive the map's use.
  const std::map<int, std::string_view> resources = {
      {4, "four"}, {1, "one"}, {7, ""}, {1000000, binary}};
  ASSERT_TRUE(DataPack::WritePack(path, resources));

  DataPack pack(k200Percent);
  ASSERT_TRUE(pack.LoadFromPath(path));
  EXPECT_EQ(k200Percent, pack.GetResourceScaleFactor());
  EXPECT_EQ(4u, pack.resource_count());
  for (const auto& [id, data] : resources) {
    SCOPED_TRACE(id);
    std::optional<std::string_view> found = pack.GetStringView(id);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(data, *found);
  }
  // An empty resource is there; ids around the stored ones are not.
  EXPECT_TRUE(pack.HasResource(7));
  // Covers ids below the first, in the gaps, just above the last, and negative ones.
  for (int id : {0, 2, 5, 8, 999999, 1000001, -1, -4}) {
    SCOPED_TRACE(id);
    EXPECT_FALSE(pack.HasResource(id));
    // A failed lookup must not write to the output, which this marker value reveals.
    std::string_view data = "untouched";
    EXPECT_FALSE(pack.GetStringPiece(id, &data));
    EXPECT_EQ("untouched", data);
  }
}

TEST(DataPackTest, EmptyPackAndUnwritableInput) {
  // Without entries the pack is still 16 bytes: the header and an end offset of 16.
  std::optional<std::string> bytes = DataPack::Serialize({});
  ASSERT_TRUE(bytes.has_value());
  DataPack pack(kScaleFactorNone);
  ASSERT_TRUE(pack.LoadFromBuffer(*bytes));
  EXPECT_EQ(0u, pack.resource_count());
  EXPECT_FALSE(pack.HasResource(0));

  EXPECT_FALSE(DataPack::Serialize({{-1, "negative"}}).has_value());
}

TEST(DataPackTest, DamagedPacksAreRefused) {
  // 12 bytes of header, one entry (8) and the end offset (4): data at 24.
  const std::string good = RawPack({{1, 24}}, 27, "abc");
  {
    DataPack pack(kScaleFactorNone);
    ASSERT_TRUE(pack.LoadFromBuffer(good));
    EXPECT_EQ("abc", pack.GetStringView(1).value_or("?"));
  }

  // The good pack is 27 bytes. Claiming two entries moves the table end to 32, past the end of the
  // file. For the count 0xffffffff, 32-bit arithmetic would wrap the table end to 8 and let it
  // through. Packs with two real entries start their data at 32 and end at 35, so each of those
  // cases breaks just the rule it names.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"header cut short", good.substr(0, 11)},
      {"wrong magic", "KPAX" + good.substr(4)},
      {"unknown version", RawPack({{1, 24}}, 27, "abc", 2)},
      {"truncated data", good.substr(0, good.size() - 1)},
      {"trailing bytes", good + "x"},
      {"table runs past the end",
       "KPAK" + Uint32(1) + Uint32(2) + good.substr(12)},
      {"entry count near 2^32",
       "KPAK" + Uint32(1) + Uint32(0xffffffff) + good.substr(12)},
      {"offset inside the table", RawPack({{1, 20}}, 27, "abc")},
      {"offset past the end", RawPack({{1, 24}, {2, 40}}, 35, "abc")},
      {"offsets going back", RawPack({{1, 33}, {2, 32}}, 35, "abc")},
      {"ids not ascending", RawPack({{2, 32}, {1, 33}}, 35, "abc")},
      {"duplicate id", RawPack({{1, 32}, {1, 33}}, 35, "abc")},
      {"id above 2^31-1", RawPack({{0x80000000u, 24}}, 27, "abc")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DataPack pack(kScaleFactorNone);
    // The pack is filled first so that the refused load has something to clear.
    ASSERT_TRUE(pack.LoadFromBuffer(good));
    EXPECT_FALSE(pack.LoadFromBuffer(c.bytes));
    // A refused load leaves nothing behind, not even the earlier pack.
    EXPECT_EQ(0u, pack.resource_count());
    // Id 1 was in the good pack, so finding it would mean old entries survived.
    EXPECT_FALSE(pack.HasResource(1));
  }
}

TEST(DataPackTest, MissingFileIsRefused) {
  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  DataPack pack(kScaleFactorNone);
  EXPECT_FALSE(pack.LoadFromPath(temp.GetPath().Append("none.pak")));
  // A directory exists but cannot be read as a file, and must fail like a missing one.
  EXPECT_FALSE(pack.LoadFromPath(temp.GetPath()));
  EXPECT_EQ(0u, pack.resource_count());
}

// tools/pack-resources and this reader must agree on the format.
TEST(DataPackTest, ReadsPacksWrittenByTheTool) {
  // Four levels up from this source's directory is the root that holds both platform and tools.
  const base::FilePath tool = base::FilePath(__FILE__).DirName().Append(
      "../../../../tools/pack-resources");
  if (!base::PathExists(tool))
    GTEST_SKIP() << "source tree not available at " << tool;

  base::ScopedTempDir temp;
  ASSERT_TRUE(temp.CreateUniqueTempDir());
  const base::FilePath dir = temp.GetPath();
  ASSERT_TRUE(base::WriteFile(dir.Append("page.html"), "<p>hi</p>"));
  // Covers both kinds of value, a file name and inline text. The ids are listed out of order, and
  // the pack loads only if the tool writes them ascending.
  ASSERT_TRUE(base::WriteFile(dir.Append("map.json"),
                              R"({"300": "page.html", "12": {"text": "Grüße"},
                                  "0": {"text": ""}})"));
  std::string output;
  int exit_code = -1;
  // Starting the process and its exit code are checked separately, so a failing tool has its
  // output printed.
  ASSERT_TRUE(base::GetAppOutputAndErrorWithExitCode(
      {"node", tool.value(), "--out", dir.Append("out.pak").value(),
       dir.Append("map.json").value()},
      &output, &exit_code));
  ASSERT_EQ(0, exit_code) << output;

  DataPack pack(kScaleFactorNone);
  ASSERT_TRUE(pack.LoadFromPath(dir.Append("out.pak")));
  EXPECT_EQ(3u, pack.resource_count());
  EXPECT_EQ("<p>hi</p>", pack.GetStringView(300).value_or("?"));
  // Five letters but seven bytes in UTF-8, so a tool that counted characters would get the offsets
  // wrong.
  EXPECT_EQ("Grüße", pack.GetStringView(12).value_or("?"));
  EXPECT_EQ("", pack.GetStringView(0).value_or("?"));

  // Bad maps fail with a message and write nothing.
  ASSERT_TRUE(
      base::WriteFile(dir.Append("bad.json"), R"({"-3": "page.html"})"));
  // The tool must still start here; the refusal has to show in its exit code.
  ASSERT_TRUE(base::GetAppOutputAndErrorWithExitCode(
      {"node", tool.value(), "--out", dir.Append("bad.pak").value(),
       dir.Append("bad.json").value()},
      &output, &exit_code));
  EXPECT_NE(0, exit_code);
  // The message must quote the offending key, not merely report a failure.
  EXPECT_NE(std::string::npos, output.find("\"-3\"")) << output;
  EXPECT_FALSE(base::PathExists(dir.Append("bad.pak")));
}

}  // namespace
}  // namespace ui
