/*
 * Builds a GTK file chooser from a settings record, runs it either blocking or asynchronously, and
 * hands back the chosen paths. The blocking functions keep the chooser on the stack and read the
 * paths after RunModal returns. The asynchronous ones allocate it, store one promise or callback,
 * and call StartAsync; the response handler then posts the answer as a task and deletes the
 * chooser. Properties are applied after construction and before showing, because they override
 * defaults set by the constructor. A parent window stays disabled for the chooser's whole
 * lifetime.
 */
#include <glib/gstdio.h>
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/files/file_util.h"
#include "base/functional/bind.h"
#include "base/location.h"
#include "base/task/single_thread_task_runner.h"
#include "base/memory/weak_ptr.h"
#include "base/strings/string_util.h"
#include "base/threading/thread_restrictions.h"
#include "gin/converter_base.h"
#include "shell/browser/native_window.h"
#include "shell/browser/ui/file_dialog.h"
#include "shell/browser/ui/gtk_runtime_symbols.h"
#include "shell/browser/ui/gtk_util.h"
#include "shell/browser/ui/native_modal_loop.h"
#include "shell/common/gin_helper/promise_dictionary.h"
#include "ui/base/glib/scoped_gsignal.h"

namespace kestrune::file_dialog {

namespace {

// Property bits of the dialog module.
constexpr int kOpenDirectory = 1 << 1;
constexpr int kMultiSelections = 1 << 2;
constexpr int kOpenShowHiddenFiles = 1 << 4;
// Same value as kOpenDirectory: the open and save bits are separate sets, so a properties value
// has meaning only together with the kind of dialog it was made for.
constexpr int kSaveShowHiddenFiles = 1 << 1;
constexpr int kSaveShowOverwriteConfirmation = 1 << 3;

// Previews of larger files are not attempted.
constexpr int64_t kPreviewMaxFileSize = 100000000;
constexpr int kPreviewWidth = 256;
constexpr int kPreviewHeight = 512;

// Decides what dialog_ really is, a GtkNativeDialog or a GtkDialog widget. Each cast in the class
// relies on this answer, so it must not change while a chooser exists.
bool UseNativeChooser() {
  return gtk_symbols::IsGtkFileChooserNativeLoaded();
}

// One GTK chooser built from a settings record: the native (portal-capable)
// one when its entry points were found at start-up, else the chooser
// dialog.
class FileChooserDialog {
 public:
  FileChooserDialog(GtkFileChooserAction action,
                    const DialogSettings& settings)
      : filters_(settings.filters) {
    // Held weakly because the window may be closed while the chooser is open.
    if (settings.parent_window)
      parent_ = settings.parent_window->GetWeakPtr();

    // A null label lets the native chooser pick its own text; the widget dialog needs an explicit
    // one, so a stock label is filled in for it below.
    const char* accept_label = settings.button_label.empty()
                                   ? nullptr
                                   : settings.button_label.c_str();
    if (UseNativeChooser()) {
      dialog_ = GTK_FILE_CHOOSER(gtk_symbols::gtk_file_chooser_native_new(
          settings.title.c_str(), nullptr, action, accept_label, nullptr));
    } else {
      if (!accept_label) {
        accept_label = action == GTK_FILE_CHOOSER_ACTION_SAVE
                           ? gtk_util::StockSaveLabel()
                       : action == GTK_FILE_CHOOSER_ACTION_OPEN
                           ? gtk_util::StockOpenLabel()
                           : gtk_util::StockOkLabel();
      }
      dialog_ = GTK_FILE_CHOOSER(gtk_file_chooser_dialog_new(
          settings.title.c_str(), nullptr, action, gtk_util::StockCancelLabel(),
          GTK_RESPONSE_CANCEL, accept_label, GTK_RESPONSE_ACCEPT, nullptr));
    }

    // Disabling the parent is paired with enabling it in the destructor, so a chooser that is
    // never destroyed would leave the window without input.
    if (NativeWindow* parent = parent_.get()) {
      parent->SetEnabled(false);
      if (UseNativeChooser()) {
        gtk_symbols::gtk_native_dialog_set_modal(
            GTK_NATIVE_DIALOG(dialog_), TRUE);
      } else {
        gtk_util::SetTransientFor(GTK_WIDGET(dialog_),
                                  parent->GetNativeWindow());
        gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
      }
    }

    // Only a starting value: ApplySaveProperties sets it again from the property bits, and without
    // the bit the confirmation is off.
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE)
      gtk_file_chooser_set_do_overwrite_confirmation(dialog_, TRUE);
    if (action != GTK_FILE_CHOOSER_ACTION_OPEN)
      gtk_file_chooser_set_create_folders(dialog_, TRUE);

    if (!settings.default_path.empty())
      ApplyDefaultPath(settings.default_path);

    AddFilters();

    // Only the widget dialog gets a preview, so preview_ stays null for a native chooser and
    // UpdatePreview is never connected there.
    if (!UseNativeChooser()) {
      preview_ = gtk_image_new();
      signals_.emplace_back(dialog_, "update-preview",
                            G_CALLBACK(&OnUpdatePreview), this);
      gtk_file_chooser_set_preview_widget(dialog_, preview_);
    }
  }

  // The signal handlers hold this object's address, and the destructor destroys dialog_, so a copy
  // would lead to a second destroy.
  FileChooserDialog(const FileChooserDialog&) = delete;
  FileChooserDialog& operator=(const FileChooserDialog&) = delete;

  ~FileChooserDialog() {
    // Disconnected first, so nothing emitted during the destroy can call back into this object.
    // Left to the member's own destructor, this would happen only after dialog_ was gone.
    signals_.clear();
    if (UseNativeChooser())
      gtk_symbols::gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_));
    else
      gtk_widget_destroy(GTK_WIDGET(dialog_));
    // The native chooser is a plain object: the destroy only hides it.
    if (UseNativeChooser())
      g_object_unref(dialog_);
    // A parent closed meanwhile is not touched.
    if (NativeWindow* parent = parent_.get())
      parent->SetEnabled(true);
  }

  // Bits combine: properties 6 is 2 + 4, a folder chooser that accepts several folders. Absent
  // bits are written as off, not left as they were.
  void ApplyOpenProperties(int properties) {
    if (properties & kOpenDirectory) {
      gtk_file_chooser_set_action(dialog_,
                                  GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    }
    gtk_file_chooser_set_select_multiple(dialog_,
                                         (properties & kMultiSelections) != 0);
    gtk_file_chooser_set_show_hidden(dialog_,
                                     (properties & kOpenShowHiddenFiles) != 0);
  }

  void ApplySaveProperties(int properties) {
    gtk_file_chooser_set_show_hidden(dialog_,
                                     (properties & kSaveShowHiddenFiles) != 0);
    gtk_file_chooser_set_do_overwrite_confirmation(
        dialog_, (properties & kSaveShowOverwriteConfirmation) != 0);
  }

  // Blocks until the chooser answers and returns the GTK response. When no nested loop may run,
  // the chooser is never shown and the caller sees a cancel. The closure given to the loop holds a
  // bare dialog_ pointer, which is valid because the loop object ends with this call, before the
  // chooser is destroyed.
  int RunModal() {
    if (!NativeModalLoop::CanRun())
      return GTK_RESPONSE_CANCEL;
    NativeModalLoop loop(base::BindOnce(
        [](GtkFileChooser* dialog, bool native) {
          // Hiding a native chooser ends its run, with no answer.
          if (native)
            gtk_symbols::gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog));
          else
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        },
        dialog_, UseNativeChooser()));
    if (UseNativeChooser())
      return gtk_symbols::gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog_));
    gtk_widget_show_all(GTK_WIDGET(dialog_));
    return gtk_dialog_run(GTK_DIALOG(dialog_));
  }

  // Shows the chooser and deletes this object once it answers.
  void StartAsync() {
    // Connected only here, not for RunModal: the handler deletes the object, which must therefore
    // come from new. It is connected before showing so that no answer can be missed.
    signals_.emplace_back(dialog_, "response", G_CALLBACK(&OnResponseThunk),
                          this);
    if (UseNativeChooser()) {
      gtk_symbols::gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog_));
    } else {
      gtk_widget_show_all(GTK_WIDGET(dialog_));
      gtk_window_present(GTK_WINDOW(dialog_));
    }
  }

  // GTK hands over both the list and its strings, so each name is freed once copied and the list
  // itself afterwards. An empty selection is a null list and gives an empty vector.
  std::vector<base::FilePath> CollectPaths() const {
    std::vector<base::FilePath> paths;
    GSList* names = gtk_file_chooser_get_filenames(dialog_);
    for (GSList* name = names; name; name = name->next) {
      paths.emplace_back(static_cast<const char*>(name->data));
      g_free(name->data);
    }
    g_slist_free(names);
    return paths;
  }

  // Gives an empty path when the chooser has no file name, so an accepted save can still yield an
  // empty path.
  base::FilePath GetFileName() const {
    gchar* name = gtk_file_chooser_get_filename(dialog_);
    if (!name)
      return base::FilePath();
    base::FilePath path(name);
    g_free(name);
    return path;
  }

  void set_open_promise(gin_helper::Promise<gin_helper::Dictionary> promise) {
    open_promise_.emplace(std::move(promise));
  }
  void set_save_promise(gin_helper::Promise<gin_helper::Dictionary> promise) {
    save_promise_.emplace(std::move(promise));
  }
  // The save flag decides how OnResponse reads the chooser: one name through GetFileName, or the
  // whole selection through CollectPaths.
  void set_callback(DialogCallback callback, bool save) {
    callback_ = std::move(callback);
    callback_is_save_ = save;
  }

 private:
  void ApplyDefaultPath(const base::FilePath& default_path) {
    // The file system is asked once, on the UI thread, before the chooser
    // shows.
    base::ScopedAllowBlocking allow_blocking;
    // An existing directory is simply opened, with no name suggested.
    if (base::DirectoryExists(default_path)) {
      gtk_file_chooser_set_current_folder(dialog_,
                                          default_path.value().c_str());
      return;
    }
    // For /tmp/out.txt, when that is no directory, the folder is /tmp and the name below is
    // out.txt. A relative path leaves the folder alone and supplies only its last component.
    if (default_path.IsAbsolute()) {
      gtk_file_chooser_set_current_folder(
          dialog_, default_path.DirName().value().c_str());
    }
    gtk_file_chooser_set_current_name(
        dialog_, default_path.BaseName().value().c_str());
  }

  void AddFilters() {
    for (const DialogFilter& filter : filters_) {
      GtkFileFilter* gtk_filter = gtk_file_filter_new();
      gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
      for (const std::string& extension : filter.extensions) {
        gtk_file_filter_add_pattern(
            gtk_filter, FilterPatternForExtension(extension).c_str());
      }
      // A new filter carries a floating reference that the chooser takes over, so it is not
      // unreferenced here.
      gtk_file_chooser_add_filter(dialog_, gtk_filter);
    }
  }

  // Final step of the asynchronous path. Any response other than accept, such as closing the
  // dialog, counts as canceled and yields empty paths. The callers shown fill just one of the
  // three answer slots, and that one is moved into the posted task.
  void OnResponse(int response) {
    if (UseNativeChooser())
      gtk_symbols::gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog_));
    else
      gtk_widget_hide(GTK_WIDGET(dialog_));

    // The chooser answers from a GTK signal, outside any task: the promise
    // is settled in a task of its own, after which its reactions run.
    const bool accepted = response == GTK_RESPONSE_ACCEPT;
    if (save_promise_) {
      base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
          FROM_HERE,
          base::BindOnce(&Resolve<base::FilePath>, std::move(*save_promise_),
                         "filePath", !accepted,
                         accepted ? GetFileName() : base::FilePath()));
    } else if (callback_) {
      std::vector<base::FilePath> paths;
      if (accepted && callback_is_save_)
        paths.push_back(GetFileName());
      else if (accepted)
        paths = CollectPaths();
      base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
          FROM_HERE,
          base::BindOnce(std::move(callback_), accepted, std::move(paths)));
    } else if (open_promise_) {
      base::SingleThreadTaskRunner::GetCurrentDefault()->PostTask(
          FROM_HERE,
          base::BindOnce(&Resolve<std::vector<base::FilePath>>,
                         std::move(*open_promise_), "filePaths", !accepted,
                         accepted ? CollectPaths()
                                  : std::vector<base::FilePath>()));
    }
    // The paths were read while dialog_ still existed, and the task owns its copies. Resolve is
    // static, so it needs nothing from this object. No member may be touched after this line.
    delete this;
  }

  // {canceled, filePath} or {canceled, filePaths}.
  template <typename T>
  static void Resolve(gin_helper::Promise<gin_helper::Dictionary> promise,
                      const char* key,
                      bool canceled,
                      const T& paths) {
    gin_helper::ResolveWithNewObject(
        std::move(promise), [&](gin_helper::Dictionary& dict) {
          dict.Set("canceled", canceled);
          dict.Set(key, paths);
        });
  }

  // Runs whenever the chooser asks for a new preview. Every failure, from no name to an
  // undecodable image, leaves loaded false, which hides the preview area and with it the previous
  // picture.
  void UpdatePreview() {
    gchar* name = gtk_file_chooser_get_preview_filename(dialog_);
    bool loaded = false;
    if (name) {
      GStatBuf stat_buf;
      // The type check comes before the file is opened, since reading something like a FIFO could
      // block the UI thread. The limit is exclusive: a file of exactly 100000000 bytes gets no
      // preview.
      if (g_stat(name, &stat_buf) == 0 && S_ISREG(stat_buf.st_mode) &&
          stat_buf.st_size < kPreviewMaxFileSize) {
        // The picture is scaled to fit the box with its proportions kept: 1024 x 1024 becomes 256
        // x 256. The image widget takes its own reference, so the local one is dropped.
        if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file_at_size(
                name, kPreviewWidth, kPreviewHeight, nullptr)) {
          gtk_image_set_from_pixbuf(GTK_IMAGE(preview_), pixbuf);
          g_object_unref(pixbuf);
          loaded = true;
        }
      }
      g_free(name);
    }
    gtk_file_chooser_set_preview_widget_active(dialog_, loaded);
  }

  static void OnResponseThunk(GtkWidget* dialog, int response, gpointer self) {
    static_cast<FileChooserDialog*>(self)->OnResponse(response);
  }
  static void OnUpdatePreview(GtkWidget* dialog, gpointer self) {
    static_cast<FileChooserDialog*>(self)->UpdatePreview();
  }

  base::WeakPtr<NativeWindow> parent_;
  GtkFileChooser* dialog_ = nullptr;
  GtkWidget* preview_ = nullptr;
  Filters filters_;
  std::optional<gin_helper::Promise<gin_helper::Dictionary>> save_promise_;
  std::optional<gin_helper::Promise<gin_helper::Dictionary>> open_promise_;
  DialogCallback callback_;
  bool callback_is_save_ = false;
  // Handlers that receive this object as their data; they must not outlive it.
  std::vector<ui::ScopedGSignal> signals_;
};

}  // namespace

// The bracket pairs are needed because GTK matches filter patterns case-sensitively. Digits, dots
// and non-ASCII bytes pass through unchanged: "mp3" gives "*.[mM][pP]3" and "tar.gz" gives
// "*.[tT][aA][rR].[gG][zZ]".
std::string FilterPatternForExtension(const std::string& extension) {
  if (extension == "*")
    return extension;
  std::string pattern = "*.";
  for (char c : extension) {
    if (base::IsAsciiAlpha(c)) {
      pattern += '[';
      pattern += base::ToLowerASCII(c);
      pattern += base::ToUpperASCII(c);
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

// The chooser is a local, so its destructor closes the dialog and enables the parent again on
// return. The paths must be collected before that.
bool ShowOpenDialogSync(const DialogSettings& settings,
                        std::vector<base::FilePath>* paths) {
  FileChooserDialog dialog(GTK_FILE_CHOOSER_ACTION_OPEN, settings);
  dialog.ApplyOpenProperties(settings.properties);
  const bool accepted = dialog.RunModal() == GTK_RESPONSE_ACCEPT;
  if (accepted)
    *paths = dialog.CollectPaths();
  return accepted;
}

// No pointer is kept here: from StartAsync on, the chooser owns itself until OnResponse deletes
// it. The promise is stored before showing, so that the response finds it.
void ShowOpenDialog(const DialogSettings& settings,
                    gin_helper::Promise<gin_helper::Dictionary> promise) {
  auto* dialog = new FileChooserDialog(GTK_FILE_CHOOSER_ACTION_OPEN, settings);
  dialog->ApplyOpenProperties(settings.properties);
  dialog->set_open_promise(std::move(promise));
  dialog->StartAsync();
}

// Save bits are applied here, not open bits; value 2 shows hidden files in this dialog but would
// select folders in an open one.
bool ShowSaveDialogSync(const DialogSettings& settings, base::FilePath* path) {
  FileChooserDialog dialog(GTK_FILE_CHOOSER_ACTION_SAVE, settings);
  dialog.ApplySaveProperties(settings.properties);
  const bool accepted = dialog.RunModal() == GTK_RESPONSE_ACCEPT;
  if (accepted)
    *path = dialog.GetFileName();
  return accepted;
}

void ShowSaveDialog(const DialogSettings& settings,
                    gin_helper::Promise<gin_helper::Dictionary> promise) {
  auto* dialog = new FileChooserDialog(GTK_FILE_CHOOSER_ACTION_SAVE, settings);
  // The promise form takes the same properties as the blocking one.
  dialog->ApplySaveProperties(settings.properties);
  dialog->set_save_promise(std::move(promise));
  dialog->StartAsync();
}

// Passing false makes an accepted answer carry the full selection, which may hold several paths.
void ShowOpenDialog(const DialogSettings& settings, DialogCallback callback) {
  auto* dialog = new FileChooserDialog(GTK_FILE_CHOOSER_ACTION_OPEN, settings);
  dialog->ApplyOpenProperties(settings.properties);
  dialog->set_callback(std::move(callback), false);
  dialog->StartAsync();
}

// Passing true makes an accepted answer a list with exactly one entry; a canceled one is empty.
void ShowSaveDialog(const DialogSettings& settings, DialogCallback callback) {
  auto* dialog = new FileChooserDialog(GTK_FILE_CHOOSER_ACTION_SAVE, settings);
  dialog->ApplySaveProperties(settings.properties);
  dialog->set_callback(std::move(callback), true);
  dialog->StartAsync();
}

}  // namespace kestrune::file_dialog
