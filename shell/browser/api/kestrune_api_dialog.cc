// The dialog module's binding: each function takes the settings object
// that the module's script checked and hands it to the GTK dialogs.

#include <string>
#include <utility>
#include <vector>

#include "base/files/file_path.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "gin/arguments.h"
#include "gin/converter_base.h"
#include "shell/browser/ui/display_required.h"
#include "shell/browser/ui/file_dialog.h"
#include "shell/browser/ui/message_box.h"
#include "shell/common/gin_converters/file_dialog_converter.h"
#include "shell/common/gin_converters/message_box_converter.h"
#include "shell/common/gin_helper/dictionary.h"
#include "shell/common/gin_helper/promise.h"
#include "shell/common/gin_helper/promise_dictionary.h"
#include "shell/common/node_bindings.h"

namespace {

using kestrune::MessageBoxSettings;
using kestrune::file_dialog::DialogSettings;

// What each dialog hands to the display check as its error text; the blocking and the promise form
// share it.
constexpr char kMessageBox[] = "Cannot show a message box";
constexpr char kOpenDialog[] = "Cannot show an open dialog";
constexpr char kSaveDialog[] = "Cannot show a save dialog";

// Answers through args->Return, so without a display the call ends with no return value set here.
void ShowMessageBoxSync(const MessageBoxSettings& settings,
                        gin::Arguments* args) {
  if (kestrune::EnsureDisplay(args->isolate(), kMessageBox))
    args->Return(kestrune::ShowMessageBoxSync(settings));
}

// Whether a dialog can be shown; when not, `promise` is rejected with the
// reason. A promise-returning call fails through its promise.
template <typename T>
bool CanShowDialog(gin_helper::Promise<T>& promise, const char* what) {
  // On false the promise is already settled, so the caller must only return its handle and not use
  // the promise again.
  if (kestrune::HasDisplay())
    return true;
  promise.RejectWithErrorMessage(kestrune::NoDisplayMessage(what));
  return false;
}

void ResolveMessageBox(gin_helper::Promise<gin_helper::Dictionary> promise,
                       int response,
                       bool checkbox_checked) {
  // The lambda captures the arguments by reference, so the object has to be filled before this
  // function returns. Response 1 with the box ticked gives {response: 1, checkboxChecked: true}.
  gin_helper::ResolveWithNewObject(
      std::move(promise), [&](gin_helper::Dictionary& dict) {
        dict.Set("response", response);
        dict.Set("checkboxChecked", checkbox_checked);
      });
}

// The box answers from a GTK signal, outside any task; the promise is
// settled in a task of its own, after which its reactions run (they wait
// for the checkpoint that follows a task).
void ResolveMessageBoxSoon(gin_helper::Promise<gin_helper::Dictionary> promise,
                           int response,
                           bool checkbox_checked) {
  // The promise is moved into the task, which is its only owner until it is resolved.
  base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
      FROM_HERE, base::BindOnce(&ResolveMessageBox, std::move(promise),
                                response, checkbox_checked));
}

// The handle is taken from the promise before the promise is moved away; after the move only the
// handle can be returned to JavaScript.
v8::Local<v8::Promise> ShowMessageBox(const MessageBoxSettings& settings,
                                      gin::Arguments* args) {
  gin_helper::Promise<gin_helper::Dictionary> promise(args->isolate());
  v8::Local<v8::Promise> handle = promise.GetHandle();
  if (!CanShowDialog(promise, kMessageBox))
    return handle;
  // Only the promise is bound here; the box supplies the response and the checkbox state when it
  // is answered.
  kestrune::ShowMessageBox(
      settings, base::BindOnce(&ResolveMessageBoxSoon, std::move(promise)));
  return handle;
}

void CloseMessageBox(int32_t id) {
  kestrune::CloseMessageBox(id);
}

// No display is checked for here: the text is passed on either way.
void ShowErrorBox(const std::u16string& title, const std::u16string& content) {
  kestrune::ShowErrorBox(title, content);
}

// Returns the chosen paths as an array. When the dialog reports false, nothing is returned and
// JavaScript gets undefined.
void ShowOpenDialogSync(const DialogSettings& settings, gin::Arguments* args) {
  if (!kestrune::EnsureDisplay(args->isolate(), kOpenDialog))
    return;
  std::vector<base::FilePath> paths;
  if (kestrune::file_dialog::ShowOpenDialogSync(settings, &paths))
    args->Return(paths);
}

v8::Local<v8::Promise> ShowOpenDialog(const DialogSettings& settings,
                                      gin::Arguments* args) {
  gin_helper::Promise<gin_helper::Dictionary> promise(args->isolate());
  v8::Local<v8::Promise> handle = promise.GetHandle();
  // The dialog takes over the promise; if there is no display, CanShowDialog has rejected it
  // already and the handle carries that error.
  if (CanShowDialog(promise, kOpenDialog))
    kestrune::file_dialog::ShowOpenDialog(settings, std::move(promise));
  return handle;
}

// Like the open dialog, but with one path instead of a list; a false result again leaves the
// return value undefined.
void ShowSaveDialogSync(const DialogSettings& settings, gin::Arguments* args) {
  if (!kestrune::EnsureDisplay(args->isolate(), kSaveDialog))
    return;
  base::FilePath path;
  if (kestrune::file_dialog::ShowSaveDialogSync(settings, &path))
    args->Return(path);
}

v8::Local<v8::Promise> ShowSaveDialog(const DialogSettings& settings,
                                      gin::Arguments* args) {
  gin_helper::Promise<gin_helper::Dictionary> promise(args->isolate());
  v8::Local<v8::Promise> handle = promise.GetHandle();
  if (CanShowDialog(promise, kSaveDialog))
    kestrune::file_dialog::ShowSaveDialog(settings, std::move(promise));
  return handle;
}

void Initialize(v8::Local<v8::Object> exports,
                v8::Local<v8::Value> unused,
                v8::Local<v8::Context> context,
                void* priv) {
  v8::Isolate* isolate = context->GetIsolate();
  gin_helper::Dictionary dict(isolate, exports);
  // The dialog functions see one JavaScript argument, the settings; gin fills in the
  // gin::Arguments parameter itself.
  dict.SetMethod("showMessageBoxSync", &ShowMessageBoxSync);
  dict.SetMethod("showMessageBox", &ShowMessageBox);
  dict.SetMethod("_closeMessageBox", &CloseMessageBox);
  dict.SetMethod("showErrorBox", &ShowErrorBox);
  dict.SetMethod("showOpenDialogSync", &ShowOpenDialogSync);
  dict.SetMethod("showOpenDialog", &ShowOpenDialog);
  dict.SetMethod("showSaveDialogSync", &ShowSaveDialogSync);
  dict.SetMethod("showSaveDialog", &ShowSaveDialog);
}

}  // namespace

// Makes the exports above available as a linked binding under this name, which the loading script
// must use.
KESTRUNE_LINKED_MODULE_CONTEXT_AWARE(kestrune_browser_dialog, Initialize)
