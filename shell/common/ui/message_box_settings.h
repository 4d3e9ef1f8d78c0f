#ifndef SHELL_COMMON_UI_MESSAGE_BOX_SETTINGS_H_
#define SHELL_COMMON_UI_MESSAGE_BOX_SETTINGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/gfx/image/image_skia.h"

namespace kestrune {

class NativeWindow;

// The numbers of the box types: the positions of "none", "info",
// "warning", "error" and "question" in the dialog module's list.
enum class MessageBoxType : int32_t {
  kNone = 0,
  kInformation = 1,
  kWarning = 2,
  kError = 3,
  kQuestion = 4,
};

// The options of one message box. A new record has no parent, type none,
// no buttons, no id, zero numbers, empty texts, flags off and no icon.
struct MessageBoxSettings {
  MessageBoxSettings();
  MessageBoxSettings(const MessageBoxSettings&);
  MessageBoxSettings& operator=(const MessageBoxSettings&);
  ~MessageBoxSettings();

  // The window the box is modal to; not owned, may be null.
  NativeWindow* parent_window = nullptr;
  // A MessageBoxType number, as the dialog module passes it.
  int32_t type = static_cast<int32_t>(MessageBoxType::kNone);
  // The button labels; a button's index is its response id.
  std::vector<std::string> buttons;
  // The key under which an asynchronous box can be closed from the program.
  std::optional<int32_t> id;
  int32_t default_id = 0;
  // The answer when the box is closed without pressing a button.
  int32_t cancel_id = 0;
  bool no_link = false;
  std::string title;
  std::string message;
  std::string detail;
  // Empty for a box without a check box.
  std::string checkbox_label;
  bool checkbox_checked = false;
  gfx::ImageSkia icon;
  int32_t text_width = 0;
};

}  // namespace kestrune

#endif  // SHELL_COMMON_UI_MESSAGE_BOX_SETTINGS_H_
