/*
 * Checks GetShortcutText against a table of accelerators and expected texts, covering modifier
 * order, named keys, computed key ranges, shifted characters and a key without text.
 */
#include "ui/base/accelerators/accelerator.h"

#include "gtest/gtest.h"

namespace ui {
namespace {

// C++ does not convert an int to an enum by itself, so keys written as 'Q' or VKEY_F1 + 10 need
// this cast.
KeyboardCode Key(int code) {
  return static_cast<KeyboardCode>(code);
}

TEST(AcceleratorTest, ShortcutText) {
  // The constructor does not take shifted_char, so these two are prepared ahead of the table. Both
  // hold Shift, yet their expected texts must not mention it.
  Accelerator plus(VKEY_OEM_PLUS, EF_CONTROL_DOWN | EF_SHIFT_DOWN);
  plus.shifted_char = u'+';
  Accelerator question(VKEY_OEM_2, EF_SHIFT_DOWN);
  question.shifted_char = u'?';
  const struct {
    Accelerator accelerator;
    const char16_t* text;
  } cases[] = {
      {Accelerator(Key('Q'), EF_CONTROL_DOWN), u"Ctrl+Q"},
      {Accelerator(Key('Z'), EF_CONTROL_DOWN | EF_SHIFT_DOWN),
       u"Ctrl+Shift+Z"},
      {Accelerator(Key('H'), EF_COMMAND_DOWN | EF_ALT_DOWN), u"Alt+Super+H"},
      {Accelerator(Key(VKEY_F1 + 10), EF_NONE), u"F11"},
      {Accelerator(Key(VKEY_NUMPAD0 + 5), EF_ALT_DOWN), u"Alt+Num 5"},
      {Accelerator(VKEY_OEM_MINUS, EF_CONTROL_DOWN), u"Ctrl+-"},
      {Accelerator(VKEY_OEM_PLUS, EF_CONTROL_DOWN), u"Ctrl+="},
      {Accelerator(Key('0'), EF_CONTROL_DOWN), u"Ctrl+0"},
      {Accelerator(VKEY_DELETE, EF_NONE), u"Delete"},
      {Accelerator(Key('E'), EF_ALTGR_DOWN), u"AltGr+E"},
      // A shifted character says Shift itself.
      {plus, u"Ctrl+Plus"},
      {question, u"?"},
      {Accelerator(VKEY_UNKNOWN, EF_CONTROL_DOWN), u""},
  };
  // EXPECT_EQ carries on after a mismatch, so one run reports every failing row.
  for (const auto& c : cases)
    EXPECT_EQ(c.accelerator.GetShortcutText(), c.text);
}

}  // namespace
}  // namespace ui
