/*
 * Turns physical key codes and key values into their web names by scanning constant tables that
 * the preprocessor builds from the two .inc lists. Codes need one scan; key values are tried as
 * named control characters, then as plain characters, then as positions in the named-key table.
 */
#include "ui/events/keycodes/dom/keycode_converter.h"

#include <iterator>

#include "base/strings/utf_string_conversion_utils.h"

namespace ui {

namespace {

struct CodeEntry {
  DomCode code;
  const char* name;
};

constexpr CodeEntry kCodes[] = {
#define DOM_CODE(usb, name, id) {DomCode::id, name},
#include "ui/events/keycodes/dom/dom_code_data.inc"
#undef DOM_CODE
};

#define DOM_KEY_UNI(name, id, code_point)
#define DOM_KEY(name, id) name,
constexpr const char* kKeyNames[] = {
#include "ui/events/keycodes/dom/dom_key_data.inc"
};
static_assert(std::size(kKeyNames) == DomKey::kNamedKeyCount);
#undef DOM_KEY
#undef DOM_KEY_UNI

struct CharacterKeyEntry {
  DomKey::Base key;
  const char* name;
};

#define DOM_KEY_UNI(name, id, code_point) {DomKey::id, name},
#define DOM_KEY(name, id)
constexpr CharacterKeyEntry kCharacterKeyNames[] = {
#include "ui/events/keycodes/dom/dom_key_data.inc"
};
#undef DOM_KEY
#undef DOM_KEY_UNI

}  // namespace

// static
std::string KeycodeConverter::DomCodeToCodeString(DomCode dom_code) {
  for (const CodeEntry& entry : kCodes) {
    if (entry.code == dom_code)
      return entry.name;
  }
  return std::string();
}

// static
std::string KeycodeConverter::DomKeyToKeyString(DomKey dom_key) {
  std::string result;
  // Must run before the character test: Enter's value is a control character, so IsCharacter()
  // would accept it and the raw character would come back instead of its name.
  for (const CharacterKeyEntry& entry : kCharacterKeyNames) {
    if (entry.key == dom_key)
      return entry.name;
  }
  if (dom_key.IsCharacter()) {
    base::WriteUnicodeCharacter(dom_key.ToCharacter(), &result);
    return result;
  }
  // NONE gives a negative index here and so leaves the result empty.
  DomKey::Base index = dom_key - DomKey::kNamedKeyFlag;
  if (index >= 0 && index < DomKey::kNamedKeyCount)
    result = kKeyNames[index];
  return result;
}

}  // namespace ui
