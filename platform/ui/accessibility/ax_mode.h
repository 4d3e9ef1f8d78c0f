/*
 * Keeps a set of accessibility features as bits in one 32-bit value. Combining modes with
 * operator| gives a new mode and changes neither operand, and the operations are constexpr, so
 * kAXModeComplete is built at compile time.
 */
#ifndef UI_ACCESSIBILITY_AX_MODE_H_
#define UI_ACCESSIBILITY_AX_MODE_H_

#include <stdint.h>

namespace ui {

// Which parts of the accessibility machinery are on, as flags.
class AXMode {
 public:
  static constexpr uint32_t kNativeAPIs = 1 << 0;
  static constexpr uint32_t kWebContents = 1 << 1;
  static constexpr uint32_t kInlineTextBoxes = 1 << 2;
  static constexpr uint32_t kScreenReader = 1 << 3;
  static constexpr uint32_t kHTML = 1 << 4;
  static constexpr uint32_t kHTMLMetadata = 1 << 5;
  static constexpr uint32_t kLabelImages = 1 << 6;
  static constexpr uint32_t kPDF = 1 << 7;

  constexpr AXMode() = default;
  constexpr explicit AXMode(uint32_t flags) : flags_(flags) {}

  constexpr uint32_t flags() const { return flags_; }
  // Given several bits, it requires all of them: flags 3 have mode 1 but not mode 5. A `flag` of 0
  // matches every mode.
  constexpr bool has_mode(uint32_t flag) const {
    return (flags_ & flag) == flag;
  }
  constexpr bool operator==(const AXMode& other) const = default;
  constexpr AXMode operator|(const AXMode& other) const {
    return AXMode(flags_ | other.flags_);
  }

 private:
  uint32_t flags_ = 0;
};

// What a screen reader needs: the five basic flags.
inline constexpr AXMode kAXModeComplete(
    AXMode::kNativeAPIs | AXMode::kWebContents | AXMode::kInlineTextBoxes |
    AXMode::kScreenReader | AXMode::kHTML);

}  // namespace ui

#endif  // UI_ACCESSIBILITY_AX_MODE_H_
