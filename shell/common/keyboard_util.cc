/*
 * Maps the key names of an accelerator to key codes by one of two routes. A one-character name
 * goes through a fixed US-layout character map; a longer one is lowercased and found by binary
 * search in a constant table whose order is checked at compile time. Both routes can also report
 * the character that the key types with Shift held. A name that neither route knows ends as
 * VKEY_UNKNOWN, and the warning is logged in one place at the end of the lookup.
 */
#include "shell/common/keyboard_util.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/logging.h"
#include "base/strings/string_util.h"

namespace kestrune {

namespace {

// One row of the lookup table. The name must be lower case, because the lookup lowercases its
// input and compares bytes; a row with a capital letter could not be found.
struct KeyName {
  std::string_view name;
  ui::KeyboardCode code;
  char16_t shifted_char;  // 0 for none.
};

// Lets the table and the character map give codes as numbers. The function keys run without a gap,
// so F1 is 0x70 (112) and F24 is 0x70 + 23 = 0x87 (135).
constexpr ui::KeyboardCode Code(int value) {
  return static_cast<ui::KeyboardCode>(value);
}

// Sorted by name (byte order) for bisection.
constexpr KeyName kKeyNames[] = {
    {"alt", ui::VKEY_MENU, 0},
    {"altgr", ui::VKEY_ALTGR, 0},
    {"backspace", ui::VKEY_BACK, 0},
    {"capslock", ui::VKEY_CAPITAL, 0},
    {"cmd", ui::VKEY_COMMAND, 0},
    {"cmdorctrl", ui::VKEY_CONTROL, 0},
    {"command", ui::VKEY_COMMAND, 0},
    {"commandorcontrol", ui::VKEY_CONTROL, 0},
    {"control", ui::VKEY_CONTROL, 0},
    {"ctrl", ui::VKEY_CONTROL, 0},
    {"delete", ui::VKEY_DELETE, 0},
    {"down", ui::VKEY_DOWN, 0},
    {"end", ui::VKEY_END, 0},
    {"enter", ui::VKEY_RETURN, 0},
    {"esc", ui::VKEY_ESCAPE, 0},
    {"escape", ui::VKEY_ESCAPE, 0},
    {"f1", Code(0x70), 0},
    {"f10", Code(0x79), 0},
    {"f11", Code(0x7A), 0},
    {"f12", Code(0x7B), 0},
    {"f13", Code(0x7C), 0},
    {"f14", Code(0x7D), 0},
    {"f15", Code(0x7E), 0},
    {"f16", Code(0x7F), 0},
    {"f17", Code(0x80), 0},
    {"f18", Code(0x81), 0},
    {"f19", Code(0x82), 0},
    {"f2", Code(0x71), 0},
    {"f20", Code(0x83), 0},
    {"f21", Code(0x84), 0},
    {"f22", Code(0x85), 0},
    {"f23", Code(0x86), 0},
    {"f24", Code(0x87), 0},
    {"f3", Code(0x72), 0},
    {"f4", Code(0x73), 0},
    {"f5", Code(0x74), 0},
    {"f6", Code(0x75), 0},
    {"f7", Code(0x76), 0},
    {"f8", Code(0x77), 0},
    {"f9", Code(0x78), 0},
    {"home", ui::VKEY_HOME, 0},
    {"insert", ui::VKEY_INSERT, 0},
    {"left", ui::VKEY_LEFT, 0},
    {"medianexttrack", ui::VKEY_MEDIA_NEXT_TRACK, 0},
    {"mediaplaypause", ui::VKEY_MEDIA_PLAY_PAUSE, 0},
    {"mediaprevioustrack", ui::VKEY_MEDIA_PREV_TRACK, 0},
    {"mediastop", ui::VKEY_MEDIA_STOP, 0},
    {"meta", ui::VKEY_COMMAND, 0},
    {"num0", Code(0x60), 0},
    {"num1", Code(0x61), 0},
    {"num2", Code(0x62), 0},
    {"num3", Code(0x63), 0},
    {"num4", Code(0x64), 0},
    {"num5", Code(0x65), 0},
    {"num6", Code(0x66), 0},
    {"num7", Code(0x67), 0},
    {"num8", Code(0x68), 0},
    {"num9", Code(0x69), 0},
    {"numadd", ui::VKEY_ADD, 0},
    {"numdec", ui::VKEY_DECIMAL, 0},
    {"numdiv", ui::VKEY_DIVIDE, 0},
    {"numlock", ui::VKEY_NUMLOCK, 0},
    {"nummult", ui::VKEY_MULTIPLY, 0},
    {"numsub", ui::VKEY_SUBTRACT, 0},
    {"option", ui::VKEY_MENU, 0},
    {"pagedown", ui::VKEY_NEXT, 0},
    {"pageup", ui::VKEY_PRIOR, 0},
    {"plus", ui::VKEY_OEM_PLUS, u'+'},
    {"printscreen", ui::VKEY_SNAPSHOT, 0},
    {"return", ui::VKEY_RETURN, 0},
    {"right", ui::VKEY_RIGHT, 0},
    {"scrolllock", ui::VKEY_SCROLL, 0},
    {"shift", ui::VKEY_SHIFT, 0},
    {"space", ui::VKEY_SPACE, 0},
    {"super", ui::VKEY_COMMAND, 0},
    {"tab", ui::VKEY_TAB, 0},
    {"up", ui::VKEY_UP, 0},
    {"volumedown", ui::VKEY_VOLUME_DOWN, 0},
    {"volumemute", ui::VKEY_VOLUME_MUTE, 0},
    {"volumeup", ui::VKEY_VOLUME_UP, 0},
};
// Adding or removing a row means changing this count as well.
static_assert(std::size(kKeyNames) == 80);

// The comparison is strict, so a duplicate name fails the build just as a misplaced one does. Byte
// order puts "f10" to "f19" between "f1" and "f2".
constexpr bool KeyNamesSorted() {
  for (size_t i = 1; i < std::size(kKeyNames); ++i) {
    if (!(kKeyNames[i - 1].name < kKeyNames[i].name))
      return false;
  }
  return true;
}
static_assert(KeyNamesSorted());

// US layout. VKEY_UNKNOWN for characters without a key.
ui::KeyboardCode KeyboardCodeFromCharCode(char16_t c, bool* shifted) {
  *shifted = false;
  // Letters are folded first, so "Z" and "z" give the same code and a capital is not reported as
  // shifted.
  c = base::ToLowerASCII(c);
  // Letter codes are consecutive: 'z' is 25 past 'a', which gives 65 + 25 = 90.
  if (c >= u'a' && c <= u'z')
    return Code(ui::VKEY_A + (c - u'a'));
  if (c >= u'0' && c <= u'9')
    return Code(ui::VKEY_0 + (c - u'0'));
  // Characters typed without Shift. They are tried while *shifted is still false.
  switch (c) {
    // For these control characters and the space, the key code equals the character value.
    case 0x08:
    case 0x09:
    case 0x0D:
    case 0x1B:
    case 0x20:
      return Code(c);
    // This one cannot pass through unchanged, because 0x7F as a key code is F16 in the table
    // above.
    case 0x7F:
      return ui::VKEY_DELETE;
    case u';':
      return ui::VKEY_OEM_1;
    case u'=':
      return ui::VKEY_OEM_PLUS;
    case u',':
      return ui::VKEY_OEM_COMMA;
    case u'-':
      return ui::VKEY_OEM_MINUS;
    case u'.':
      return ui::VKEY_OEM_PERIOD;
    case u'/':
      return ui::VKEY_OEM_2;
    case u'`':
      return ui::VKEY_OEM_3;
    case u'[':
      return ui::VKEY_OEM_4;
    case u'\\':
      return ui::VKEY_OEM_5;
    case u']':
      return ui::VKEY_OEM_6;
    case u'\'':
      return ui::VKEY_OEM_7;
  }
  *shifted = true;
  // Characters that need Shift give the code of the key they sit on: '&' gives the code of 7, and
  // '{' that of '['.
  switch (c) {
    case u'!':
      return ui::VKEY_1;
    case u'@':
      return ui::VKEY_2;
    case u'#':
      return ui::VKEY_3;
    case u'$':
      return ui::VKEY_4;
    case u'%':
      return ui::VKEY_5;
    case u'^':
      return ui::VKEY_6;
    case u'&':
      return ui::VKEY_7;
    case u'*':
      return ui::VKEY_8;
    case u'(':
      return ui::VKEY_9;
    case u')':
      return ui::VKEY_0;
    case u':':
      return ui::VKEY_OEM_1;
    case u'+':
      return ui::VKEY_OEM_PLUS;
    case u'<':
      return ui::VKEY_OEM_COMMA;
    case u'_':
      return ui::VKEY_OEM_MINUS;
    case u'>':
      return ui::VKEY_OEM_PERIOD;
    case u'?':
      return ui::VKEY_OEM_2;
    case u'~':
      return ui::VKEY_OEM_3;
    case u'{':
      return ui::VKEY_OEM_4;
    case u'|':
      return ui::VKEY_OEM_5;
    case u'}':
      return ui::VKEY_OEM_6;
    case u'"':
      return ui::VKEY_OEM_7;
  }
  *shifted = false;
  // Bytes above 0x7F and the remaining control characters end here, with *shifted put back to
  // false so that the caller reports no character.
  return ui::VKEY_UNKNOWN;
}

}  // namespace

ui::KeyboardCode KeyboardCodeFromName(std::string_view name,
                                      std::optional<char16_t>* shifted_char) {
  // Cleared before anything else, so a value left from an earlier call does not survive an unknown
  // or unshifted name.
  shifted_char->reset();
  ui::KeyboardCode code = ui::VKEY_UNKNOWN;
  // An empty name takes neither branch and reaches the warning with VKEY_UNKNOWN.
  if (name.size() == 1) {
    bool shifted = false;
    // Without the cast through unsigned char, a byte such as 0xC3 would be sign-extended to 0xFFC3
    // where char is signed.
    char16_t c = static_cast<unsigned char>(name[0]);
    code = KeyboardCodeFromCharCode(c, &shifted);
    if (shifted)
      *shifted_char = c;
  } else if (!name.empty()) {
    std::string lower = base::ToLowerASCII(name);
    const KeyName* it = std::lower_bound(
        std::begin(kKeyNames), std::end(kKeyNames), std::string_view(lower),
        [](const KeyName& entry, std::string_view key) {
          return entry.name < key;
        });
    // The search gives the first row not less than the key, which may be the end or another name:
    // "f25" lands on "f3". Hence the equality test.
    if (it != std::end(kKeyNames) && it->name == lower) {
      code = it->code;
      // Only "plus" has a character here, which makes "Plus" and "+" give the same pair of
      // results.
      if (it->shifted_char)
        *shifted_char = it->shifted_char;
    }
  }
  if (code == ui::VKEY_UNKNOWN)
    LOG(WARNING) << "Invalid accelerator token: " << name;
  return code;
}

}  // namespace kestrune
