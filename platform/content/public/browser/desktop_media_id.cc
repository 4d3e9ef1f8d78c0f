/*
 * Converts capture ids to and from their text form, so that Parse() reads back the same id that
 * ToString() wrote.
 */
#include "content/public/browser/desktop_media_id.h"

#include <vector>

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"

namespace content {

namespace {

constexpr char kScreenPrefix[] = "screen";
constexpr char kWindowPrefix[] = "window";

}  // namespace

// static
DesktopMediaID DesktopMediaID::Parse(std::string_view text) {
  // Empty pieces and spaces are kept, so "window::0" still splits into three parts and is then
  // refused because its id is no number.
  const std::vector<std::string_view> parts = base::SplitStringPiece(
      text, ":", base::KEEP_WHITESPACE, base::SPLIT_WANT_ALL);
  if (parts.size() != 3)
    return DesktopMediaID();
  Type type;
  if (parts[0] == kScreenPrefix)
    type = TYPE_SCREEN;
  else if (parts[0] == kWindowPrefix)
    type = TYPE_WINDOW;
  else
    return DesktopMediaID();
  int64_t id = 0;
  int64_t window_id = 0;
  // A number too large for 64 bits fails here too, while 0 passes: "screen:0:0" is a screen, not a
  // null id.
  if (!base::StringToInt64(parts[1], &id) ||
      !base::StringToInt64(parts[2], &window_id)) {
    return DesktopMediaID();
  }
  return DesktopMediaID(type, id, window_id);
}

std::string DesktopMediaID::ToString() const {
  std::string prefix;
  switch (type) {
    case TYPE_NONE:
      // This text lacks the three parts, so Parse() turns it back into a null id.
      return std::string();
    case TYPE_SCREEN:
      prefix = kScreenPrefix;
      break;
    case TYPE_WINDOW:
      prefix = kWindowPrefix;
      break;
  }
  return prefix + ":" + base::NumberToString(id) + ":" +
         base::NumberToString(window_id);
}

}  // namespace content
