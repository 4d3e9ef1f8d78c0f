#ifndef CONTENT_PUBLIC_BROWSER_DESKTOP_MEDIA_ID_H_
#define CONTENT_PUBLIC_BROWSER_DESKTOP_MEDIA_ID_H_

#include <stdint.h>

#include <string>
#include <string_view>

namespace content {

// Names a screen or a window for desktop capture; its text form is
// "<type>:<id>:<window id>" ("window:12345:0"), the type "screen" or
// "window".
struct DesktopMediaID {
  enum Type { TYPE_NONE, TYPE_SCREEN, TYPE_WINDOW };

  static constexpr int64_t kNullId = 0;

  DesktopMediaID() = default;
  DesktopMediaID(Type type, int64_t id, int64_t window_id = kNullId)
      : type(type), id(id), window_id(window_id) {}

  // The id of `text`; TYPE_NONE when it is not of the form above.
  static DesktopMediaID Parse(std::string_view text);

  bool is_null() const { return type == TYPE_NONE; }
  std::string ToString() const;

  Type type = TYPE_NONE;
  int64_t id = kNullId;
  int64_t window_id = kNullId;
};

}  // namespace content

#endif  // CONTENT_PUBLIC_BROWSER_DESKTOP_MEDIA_ID_H_
