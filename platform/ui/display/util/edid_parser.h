#ifndef UI_DISPLAY_UTIL_EDID_PARSER_H_
#define UI_DISPLAY_UTIL_EDID_PARSER_H_

#include <stdint.h>

#include <string>
#include <vector>

namespace display {

// Reads the parts of a monitor's EDID block (the 128-byte base block that
// the monitor reports over its cable) that identify the monitor. Anything
// shorter than the base block, or without the fixed header, leaves the
// parser invalid and every field zero or empty. Bytes are never read past
// the end of what was given.
class EdidParser {
 public:
  explicit EdidParser(const std::vector<uint8_t>& edid);

  bool is_valid() const { return valid_; }
  // The three-letter PNP vendor code packed in 15 bits.
  uint16_t manufacturer_id() const { return manufacturer_id_; }
  // "DEL" for Dell, ...: the letters of manufacturer_id().
  std::string manufacturer_code() const;
  uint16_t product_code() const { return product_code_; }
  uint32_t serial_number() const { return serial_number_; }
  // The monitor name descriptor, trimmed; empty when there is none.
  const std::string& display_name() const { return display_name_; }
  // Bits per colour component of digital inputs (6 to 16); 0 when the
  // block does not say.
  int bits_per_channel() const { return bits_per_channel_; }
  // Physical size in centimetres; 0 when unknown.
  int width_cm() const { return width_cm_; }
  int height_cm() const { return height_cm_; }

  // An identifier of this monitor on output `output_index`: the vendor,
  // a 29-bit hash of the product code and name, and the index. It stays
  // below 2^53, so that a JavaScript number holds it exactly. 0 when the
  // block is invalid.
  int64_t GetIndexBasedDisplayId(uint8_t output_index) const;

 private:
  bool valid_ = false;
  uint16_t manufacturer_id_ = 0;
  uint16_t product_code_ = 0;
  uint32_t serial_number_ = 0;
  std::string display_name_;
  int bits_per_channel_ = 0;
  int width_cm_ = 0;
  int height_cm_ = 0;
};

}  // namespace display

#endif  // UI_DISPLAY_UTIL_EDID_PARSER_H_
