#ifndef SHELL_BROWSER_UI_MESSAGE_BOX_H_
#define SHELL_BROWSER_UI_MESSAGE_BOX_H_

#include <string>

#include "base/functional/callback.h"
#include "shell/common/ui/message_box_settings.h"

namespace kestrune {

// The pressed button's index, or the cancel id when the box was closed
// another way; and the check box's final state.
using MessageBoxCallback =
    base::OnceCallback<void(int response, bool checkbox_checked)>;

// Runs a nested loop until the box answers.
int ShowMessageBoxSync(const MessageBoxSettings& settings);
// Shows the box and returns; `callback` runs once when it answers. A box
// with the id of one still open closes that one first.
void ShowMessageBox(const MessageBoxSettings& settings,
                    MessageBoxCallback callback);
// Closes the open box with `id` as its window's close button would; it
// then answers with its cancel id. An unknown id is logged.
void CloseMessageBox(int id);
// A modal error box once the application is ready; before that, or without
// a display, the title and content go to standard error.
void ShowErrorBox(const std::u16string& title, const std::u16string& content);

}  // namespace kestrune

#endif  // SHELL_BROWSER_UI_MESSAGE_BOX_H_
