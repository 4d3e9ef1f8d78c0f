#ifndef SHELL_BROWSER_UI_FILE_DIALOG_H_
#define SHELL_BROWSER_UI_FILE_DIALOG_H_

#include <vector>

#include "base/files/file_path.h"
#include "base/functional/callback.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/ui/file_dialog_settings.h"

namespace kestrune::file_dialog {

// Open and save choosers. The blocking forms run a nested loop and answer
// whether the user accepted (the output is written only then); the promise
// forms return at once and resolve {canceled, filePaths} or {canceled,
// filePath} when the chooser answers. While a chooser with a parent is
// open, the parent takes no input.
bool ShowOpenDialogSync(const DialogSettings& settings,
                        std::vector<base::FilePath>* paths);
void ShowOpenDialog(const DialogSettings& settings,
                    gin_helper::Promise<gin_helper::Dictionary> promise);
bool ShowSaveDialogSync(const DialogSettings& settings, base::FilePath* path);
void ShowSaveDialog(const DialogSettings& settings,
                    gin_helper::Promise<gin_helper::Dictionary> promise);

// The same for native callers: the callback gets whether the user
// accepted and the chosen paths (one for a save), from a task of its own.
// `properties` of the settings are the open or save bits as above.
using DialogCallback =
    base::OnceCallback<void(bool accepted, std::vector<base::FilePath> paths)>;
void ShowOpenDialog(const DialogSettings& settings, DialogCallback callback);
void ShowSaveDialog(const DialogSettings& settings, DialogCallback callback);

// The GTK pattern of a filter extension: "*" stays, anything else becomes
// "*." followed by the extension with each ASCII letter as a bracket pair
// of both cases ("png" -> "*.[pP][nN][gG]").
std::string FilterPatternForExtension(const std::string& extension);

}  // namespace kestrune::file_dialog

#endif  // SHELL_BROWSER_UI_FILE_DIALOG_H_
