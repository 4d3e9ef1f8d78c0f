/*
 * Builds the text menus show for a shortcut and defines the order that lets accelerators be keys
 * of sorted containers. GetShortcutText settles the key's own text first, trying the function and
 * numpad ranges, then shifted_char, then KeyName and last KeyCharacter, and only then puts the
 * modifiers in front. Equality is derived from operator<, so both ignore shifted_char and the
 * flags outside kInterestingFlagsMask.
 */
#include "ui/base/accelerators/accelerator.h"

#include <tuple>

#include "base/strings/utf_string_conversions.h"

namespace ui {

namespace {

// The name menus show for a key without a character of its own, or for one
// whose character would read badly after "+".
const char* KeyName(KeyboardCode key) {
  switch (key) {
    case VKEY_BACK:
      return "Backspace";
    case VKEY_TAB:
      return "Tab";
    case VKEY_RETURN:
      return "Enter";
    case VKEY_ESCAPE:
      return "Esc";
    case VKEY_SPACE:
      return "Space";
    case VKEY_PRIOR:
      return "Page Up";
    case VKEY_NEXT:
      return "Page Down";
    case VKEY_END:
      return "End";
    case VKEY_HOME:
      return "Home";
    case VKEY_LEFT:
      return "Left";
    case VKEY_UP:
      return "Up";
    case VKEY_RIGHT:
      return "Right";
    case VKEY_DOWN:
      return "Down";
    case VKEY_SNAPSHOT:
      return "Print Screen";
    case VKEY_INSERT:
      return "Insert";
    case VKEY_DELETE:
      return "Delete";
    case VKEY_NUMLOCK:
      return "Num Lock";
    case VKEY_SCROLL:
      return "Scroll Lock";
    case VKEY_CAPITAL:
      return "Caps Lock";
    case VKEY_VOLUME_MUTE:
      return "Volume Mute";
    case VKEY_VOLUME_DOWN:
      return "Volume Down";
    case VKEY_VOLUME_UP:
      return "Volume Up";
    case VKEY_MEDIA_NEXT_TRACK:
      return "Media Next Track";
    case VKEY_MEDIA_PREV_TRACK:
      return "Media Previous Track";
    case VKEY_MEDIA_STOP:
      return "Media Stop";
    case VKEY_MEDIA_PLAY_PAUSE:
      return "Media Play/Pause";
    case VKEY_MULTIPLY:
      return "Num *";
    case VKEY_ADD:
      return "Num +";
    case VKEY_SUBTRACT:
      return "Num -";
    case VKEY_DECIMAL:
      return "Num .";
    case VKEY_DIVIDE:
      return "Num /";
    // KeyCharacter has no case for this key, so its unshifted character has to come from here.
    case VKEY_OEM_PLUS:
      return "=";
    default:
      // Null sends GetShortcutText on to KeyCharacter.
      return nullptr;
  }
}

// The character of a key on a US layout without Shift; 0 for none.
char16_t KeyCharacter(KeyboardCode key) {
  const int code = static_cast<int>(key);
  // The key codes of digits and letters are their ASCII codes, so the cast is enough; letters come
  // out in upper case.
  if ((code >= VKEY_0 && code <= VKEY_9) || (code >= VKEY_A && code <= VKEY_Z))
    return static_cast<char16_t>(code);
  switch (key) {
    case VKEY_OEM_1:
      return u';';
    case VKEY_OEM_COMMA:
      return u',';
    case VKEY_OEM_MINUS:
      return u'-';
    case VKEY_OEM_PERIOD:
      return u'.';
    case VKEY_OEM_2:
      return u'/';
    case VKEY_OEM_3:
      return u'`';
    case VKEY_OEM_4:
      return u'[';
    case VKEY_OEM_5:
      return u'\\';
    case VKEY_OEM_6:
      return u']';
    case VKEY_OEM_7:
      return u'\'';
    default:
      return 0;
  }
}

}  // namespace

std::u16string Accelerator::GetShortcutText() const {
  std::u16string key;
  const int code = static_cast<int>(key_code_);
  if (code >= VKEY_F1 && code <= VKEY_F24) {
    // The range is contiguous: VKEY_F1 + 10 gives 10 + 1, so "F11".
    key = u"F" + base::UTF8ToUTF16(std::to_string(code - VKEY_F1 + 1));
  } else if (code >= VKEY_NUMPAD0 && code <= VKEY_NUMPAD9) {
    // The prefix tells numpad digits from the top row: VKEY_NUMPAD0 + 5 reads "Num 5", the key '5'
    // just "5".
    key = u"Num ";
    key += static_cast<char16_t>(u'0' + (code - VKEY_NUMPAD0));
  } else if (shifted_char == u'+') {
    // "Ctrl++" reads badly.
    key = u"Plus";
  } else if (shifted_char) {
    // Tried before the key's own name or character, so VKEY_OEM_2 with '?' reads "?" and not "/".
    key = std::u16string(1, *shifted_char);
  } else if (const char* name = KeyName(key_code_)) {
    key = base::UTF8ToUTF16(name);
  } else if (char16_t character = KeyCharacter(key_code_)) {
    key = std::u16string(1, character);
  }
  // A key without text gives an empty result even with modifiers held, never a dangling "Ctrl+".
  if (key.empty())
    return key;

  std::u16string text;
  if (modifiers_ & EF_CONTROL_DOWN)
    text += u"Ctrl+";
  if (modifiers_ & EF_ALT_DOWN)
    text += u"Alt+";
  if (modifiers_ & EF_ALTGR_DOWN)
    text += u"AltGr+";
  // A shifted character says Shift itself.
  if ((modifiers_ & EF_SHIFT_DOWN) && !shifted_char)
    text += u"Shift+";
  if (modifiers_ & EF_COMMAND_DOWN)
    text += u"Super+";
  return text + key;
}

bool Accelerator::operator<(const Accelerator& other) const {
  // Both sides are masked alike: accelerators that differ only in other flags are equivalent and
  // share one entry in a std::map.
  return std::make_tuple(key_state_, key_code_,
                         modifiers_ & kInterestingFlagsMask) <
         std::make_tuple(other.key_state_, other.key_code_,
                         other.modifiers_ & kInterestingFlagsMask);
}

bool Accelerator::operator==(const Accelerator& other) const {
  // Equal means that neither sorts before the other, so equality cannot drift from the order.
  return !(*this < other) && !(other < *this);
}

}  // namespace ui
