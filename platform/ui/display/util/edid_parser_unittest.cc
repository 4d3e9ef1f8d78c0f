#include "ui/display/util/edid_parser.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace display {
namespace {

// A base block of a monitor from vendor "DEL", product 0xa0c2, with the
// monitor name `name` in the second descriptor and 8-bit digital input.
std::vector<uint8_t> MakeEdid(const std::string& name) {
  std::vector<uint8_t> edid(128, 0);
  const uint8_t header[] = {0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0};
  std::copy(std::begin(header), std::end(header), edid.begin());
  // D=4, E=5, L=12.
  const uint16_t vendor = (4 << 10) | (5 << 5) | 12;
  edid[8] = vendor >> 8;
  edid[9] = vendor & 0xff;
  edid[10] = 0xc2;
  edid[11] = 0xa0;
  edid[12] = 0x78;
  edid[13] = 0x56;
  edid[14] = 0x34;
  edid[15] = 0x12;
  edid[18] = 1;
  edid[19] = 4;
  edid[20] = 0x80 | (2 << 4);
  edid[21] = 60;
  edid[22] = 34;
  // First descriptor: a detailed timing (non-zero clock) that happens to
  // carry the name tag byte, which must not be taken for a name.
  edid[54] = 0x01;
  edid[57] = 0xfc;
  const size_t d = 54 + 18;
  edid[d + 3] = 0xfc;
  for (size_t i = 0; i < 13; ++i)
    edid[d + 5 + i] = i < name.size() ? name[i] : (i == name.size() ? 0x0a : ' ');
  return edid;
}

TEST(EdidParserTest, ReadsIdentity) {
  EdidParser parser(MakeEdid("U2415"));
  ASSERT_TRUE(parser.is_valid());
  EXPECT_EQ(parser.manufacturer_code(), "DEL");
  EXPECT_EQ(parser.product_code(), 0xa0c2);
  EXPECT_EQ(parser.serial_number(), 0x12345678u);
  EXPECT_EQ(parser.display_name(), "U2415");
  EXPECT_EQ(parser.bits_per_channel(), 8);
  EXPECT_EQ(parser.width_cm(), 60);
  EXPECT_EQ(parser.height_cm(), 34);
}

TEST(EdidParserTest, RejectsWhatIsNotABaseBlock) {
  std::vector<uint8_t> short_block = MakeEdid("X");
  short_block.resize(127);
  std::vector<uint8_t> bad_header = MakeEdid("X");
  bad_header[0] = 1;
  for (const auto& bytes : {short_block, bad_header, std::vector<uint8_t>()}) {
    EdidParser parser(bytes);
    EXPECT_FALSE(parser.is_valid());
    EXPECT_EQ(parser.GetIndexBasedDisplayId(0), 0);
    EXPECT_EQ(parser.display_name(), "");
  }
}

TEST(EdidParserTest, NamesWithoutTerminatorAndWithControlBytes) {
  std::vector<uint8_t> edid = MakeEdid("");
  const size_t d = 54 + 18 + 5;
  const std::string full = "ABCDEFGHIJKLM";  // 13 bytes: no room for 0x0a
  std::copy(full.begin(), full.end(), edid.begin() + d);
  EXPECT_EQ(EdidParser(edid).display_name(), full);
  edid[d + 1] = 0x07;
  EXPECT_EQ(EdidParser(edid).display_name(), "A?CDEFGHIJKLM");
}

TEST(EdidParserTest, DisplayIdsTellMonitorsAndOutputsApartAndFitDoubles) {
  const EdidParser a(MakeEdid("U2415"));
  const EdidParser b(MakeEdid("U2715"));
  const int64_t a0 = a.GetIndexBasedDisplayId(0);
  const int64_t a1 = a.GetIndexBasedDisplayId(1);
  EXPECT_NE(a0, 0);
  EXPECT_NE(a0, a1);
  EXPECT_EQ(a1 & 0xff, 1);
  EXPECT_NE(a0, b.GetIndexBasedDisplayId(0));
  // Stable: the same monitor on the same output has the same id.
  EXPECT_EQ(a0, EdidParser(MakeEdid("U2415")).GetIndexBasedDisplayId(0));
  for (int64_t id : {a0, a.GetIndexBasedDisplayId(255)}) {
    EXPECT_LT(id, int64_t{1} << 53);
    EXPECT_EQ(static_cast<int64_t>(static_cast<double>(id)), id);
  }
}

}  // namespace
}  // namespace display
