#ifndef UI_BASE_MNEMONIC_UTIL_H_
#define UI_BASE_MNEMONIC_UTIL_H_

#include <optional>
#include <string>
#include <string_view>

namespace ui {

// Menu labels mark their mnemonic with "&" before the letter and write a
// literal ampersand as "&&". GTK marks it with "_" and writes "__".

// "&File" -> "_File", "A&&B" -> "A&B", "snake_case" -> "snake__case".
std::string ConvertAcceleratorsFromWindowsStyle(std::string_view label);
// The label as shown when mnemonics are not used: the markers removed,
// "&&" -> "&".
std::u16string RemoveAcceleratorChar(std::u16string_view label);

// Where the mnemonic of a label is.
struct Mnemonic {
  // The label with its markers removed.
  std::u16string text;
  // The mnemonic's position in `text` and its length there (1, or 2 for a
  // surrogate pair); absent without a mnemonic.
  std::optional<size_t> position;
  size_t span = 0;
};
// The first "&" not followed by "&" marks the mnemonic; a marker at the
// very end marks nothing.
Mnemonic LocateAndRemoveAcceleratorChar(std::u16string_view label);

}  // namespace ui

#endif  // UI_BASE_MNEMONIC_UTIL_H_
