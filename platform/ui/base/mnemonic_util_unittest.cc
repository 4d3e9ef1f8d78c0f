/*
 * Runs both label conversions over tables of inputs and expected results; the second table checks
 * text, position and span together.
 */
#include "ui/base/mnemonic_util.h"

#include "gtest/gtest.h"

namespace ui {
namespace {

TEST(MnemonicUtilTest, GtkStyle) {
  const struct {
    const char* label;
    const char* gtk;
  } cases[] = {
      {"&File", "_File"},
      {"A&&B", "A&B"},
      {"snake_case", "snake__case"},
      {"&Save && _Close", "_Save & __Close"},
      {"End&", "End_"},
      {"", ""},
  };
  // The converted label is a std::string, so EXPECT_EQ compares characters, not pointers.
  for (const auto& c : cases)
    EXPECT_EQ(ConvertAcceleratorsFromWindowsStyle(c.label), c.gtk) << c.label;
}

TEST(MnemonicUtilTest, Locate) {
  const struct {
    const char16_t* label;
    const char16_t* text;
    int position;  // -1 for none.
    size_t span;
  } cases[] = {
      {u"&File", u"File", 0, 1},
      {u"S&ave", u"Save", 1, 1},
      // Doubled ampersands are text; only the first marker counts.
      {u"A&&B", u"A&B", -1, 0},
      {u"R&&&D", u"R&D", 2, 1},
      {u"&One &Two", u"One Two", 0, 1},
      {u"Trailing&", u"Trailing", -1, 0},
      // A character outside the basic plane takes two code units.
      {u"&\U0001F600 smile", u"\U0001F600 smile", 0, 2},
  };
  // In "R&&&D" the first two ampersands make one literal and the third marks the D, hence position
  // 2 in "R&D".
  for (const auto& c : cases) {
    const Mnemonic mnemonic = LocateAndRemoveAcceleratorChar(c.label);
    EXPECT_EQ(mnemonic.text, c.text);
    // An absent position is folded into -1, which no real index can equal.
    EXPECT_EQ(mnemonic.position ? static_cast<int>(*mnemonic.position) : -1,
              c.position);
    EXPECT_EQ(mnemonic.span, c.span);
  }
  EXPECT_EQ(RemoveAcceleratorChar(u"&Edit && View"), u"Edit & View");
}

}  // namespace
}  // namespace ui
