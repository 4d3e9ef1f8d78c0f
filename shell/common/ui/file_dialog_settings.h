#ifndef SHELL_COMMON_UI_FILE_DIALOG_SETTINGS_H_
#define SHELL_COMMON_UI_FILE_DIALOG_SETTINGS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "base/files/file_path.h"

namespace kestrune {

class NativeWindow;

namespace file_dialog {

// One file-type filter of a chooser: a display name and extensions without
// the leading dot ("*" means every file), kept as the caller gave them.
struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

using Filters = std::vector<DialogFilter>;

// The options of one open or save dialog.
struct DialogSettings {
  DialogSettings();
  DialogSettings(const DialogSettings&);
  DialogSettings& operator=(const DialogSettings&);
  ~DialogSettings();

  // The window the dialog is modal to; not owned, may be null.
  NativeWindow* parent_window = nullptr;
  std::string title;
  std::string message;
  // The accept button's label; empty for the stock label.
  std::string button_label;
  std::string name_field_label;
  // The initial folder and/or file name.
  base::FilePath default_path;
  Filters filters;
  // The open or save property bits, computed by the dialog module's
  // JavaScript from the option names.
  int32_t properties = 0;
  bool shows_tag_field = true;
  bool security_scoped_bookmarks = false;
};

}  // namespace file_dialog
}  // namespace kestrune

#endif  // SHELL_COMMON_UI_FILE_DIALOG_SETTINGS_H_
