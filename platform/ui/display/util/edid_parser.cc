/*
 * Decodes the identifying fields of an EDID base block and packs some of them into a display id.
 * The constructor does the parsing; it checks length and header before storing anything, so a
 * rejected block leaves the members at their defaults. The derived values are computed on demand
 * from those members.
 */
#include "ui/display/util/edid_parser.h"

#include <string_view>

namespace display {

namespace {

constexpr size_t kBaseBlockSize = 128;
constexpr uint8_t kHeader[] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
constexpr size_t kDescriptorsOffset = 54;
constexpr size_t kDescriptorSize = 18;
constexpr size_t kDescriptorCount = 4;
constexpr uint8_t kMonitorNameTag = 0xfc;

// FNV-1a, 32 bits: stable across runs and builds, unlike std::hash.
uint32_t Fnv1a(std::string_view bytes) {
  uint32_t hash = 2166136261u;
  // The bytes are taken as unsigned char: a signed 0xc2 would be sign-extended and change the
  // upper bits of the hash.
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

EdidParser::EdidParser(const std::vector<uint8_t>& edid) {
  if (edid.size() < kBaseBlockSize)
    return;
  for (size_t i = 0; i < sizeof(kHeader); ++i) {
    if (edid[i] != kHeader[i])
      return;
  }
  valid_ = true;
  // The vendor code is big-endian, unlike the product code and serial number below. The mask drops
  // the top bit, which is not part of the three letters.
  manufacturer_id_ = static_cast<uint16_t>((edid[8] << 8) | edid[9]) & 0x7fff;
  product_code_ = static_cast<uint16_t>(edid[10] | (edid[11] << 8));
  serial_number_ = static_cast<uint32_t>(edid[12]) |
                   (static_cast<uint32_t>(edid[13]) << 8) |
                   (static_cast<uint32_t>(edid[14]) << 16) |
                   (static_cast<uint32_t>(edid[15]) << 24);
  // Digital input with EDID 1.4: bits 6-4 give the colour depth.
  const uint8_t input = edid[20];
  if ((input & 0x80) && edid[18] == 1 && edid[19] >= 4) {
    // Code 2 gives 4 + 2 * 2 = 8 bits. Codes 0 and 7 leave the depth at 0.
    const int depth_code = (input >> 4) & 0x07;
    if (depth_code >= 1 && depth_code <= 6)
      bits_per_channel_ = 4 + depth_code * 2;
  }
  width_cm_ = edid[21];
  height_cm_ = edid[22];

  // The last descriptor ends at 54 + 4 * 18 = 126, inside the 128 bytes checked above.
  for (size_t d = 0; d < kDescriptorCount; ++d) {
    const size_t offset = kDescriptorsOffset + d * kDescriptorSize;
    // Display descriptors start with a zero pixel clock.
    if (edid[offset] != 0 || edid[offset + 1] != 0 ||
        edid[offset + 3] != kMonitorNameTag) {
      continue;
    }
    std::string name;
    for (size_t i = offset + 5; i < offset + kDescriptorSize; ++i) {
      if (edid[i] == 0x0a || edid[i] == 0x00)
        break;
      // Printable ASCII only: the name ends up in labels and logs.
      name.push_back(edid[i] >= 0x20 && edid[i] < 0x7f
                         ? static_cast<char>(edid[i])
                         : '?');
    }
    while (!name.empty() && name.back() == ' ')
      name.pop_back();
    display_name_ = name;
    break;
  }
}

std::string EdidParser::manufacturer_code() const {
  if (!valid_)
    return std::string();
  std::string code(3, '?');
  for (int i = 0; i < 3; ++i) {
    // Takes five bits per letter, highest first: 4 gives 'D'. Values outside 1 to 26 keep the '?'.
    const int letter = (manufacturer_id_ >> (10 - 5 * i)) & 0x1f;
    if (letter >= 1 && letter <= 26)
      code[i] = static_cast<char>('A' + letter - 1);
  }
  return code;
}

int64_t EdidParser::GetIndexBasedDisplayId(uint8_t output_index) const {
  if (!valid_)
    return 0;
  std::string key = display_name_;
  // A parsed name contains no zero byte, so this one marks where the name ends and the product
  // code begins.
  key.push_back('\0');
  key.push_back(static_cast<char>(product_code_ & 0xff));
  key.push_back(static_cast<char>(product_code_ >> 8));
  const uint32_t product_hash = Fnv1a(key) & 0x1fffffff;
  // 15 + 29 + 8 = 52 bits.
  return (static_cast<int64_t>(manufacturer_id_) << 37) |
         (static_cast<int64_t>(product_hash) << 8) | output_index;
}

}  // namespace display
