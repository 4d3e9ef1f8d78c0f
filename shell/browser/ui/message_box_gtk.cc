/*
 * Shows message boxes as GTK dialogs, either blocking in gtk_dialog_run() or answering later
 * through a callback. One object per box builds the dialog from the settings, keeps the parent
 * window disabled while it lives, and turns GTK's response into a button index or the cancel id. A
 * synchronous box lives on its caller's stack; an asynchronous one lives on the heap until its
 * response handler deletes it. Boxes with an id are also entered in a shared map, where
 * CloseMessageBox() looks them up. The map has no lock, so it must stay on the UI thread.
 */
#include <gtk/gtk.h>
#include <stdio.h>

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/logging.h"
#include "base/strings/string_util.h"
#include "base/strings/utf_string_conversions.h"
#include "shell/browser/browser.h"
#include "shell/browser/native_window.h"
#include "shell/browser/native_window_observer.h"
#include "shell/browser/ui/display_required.h"
#include "shell/browser/ui/gtk_runtime_symbols.h"
#include "shell/browser/ui/gtk_util.h"
#include "shell/browser/ui/message_box.h"
#include "shell/browser/ui/native_modal_loop.h"
#include "ui/base/glib/scoped_gsignal.h"
#include "ui/gfx/image/image_skia_rep.h"

namespace kestrune {

namespace {

// The size the icon is shown at.
constexpr int kIconSize = 48;

// The dialogs of open boxes that have an id.
std::map<int, GtkWidget*>& GetDialogsMap() {
  // Allocated once and never freed, so no destructor runs at exit. The map does not own the
  // widgets: ForgetId() has to take an entry out, or CloseMessageBox() would reach a destroyed
  // dialog.
  static std::map<int, GtkWidget*>* const dialogs =
      new std::map<int, GtkWidget*>();
  return *dialogs;
}

GtkMessageType GtkMessageTypeFor(int32_t type) {
  switch (static_cast<MessageBoxType>(type)) {
    case MessageBoxType::kInformation:
      return GTK_MESSAGE_INFO;
    case MessageBoxType::kWarning:
      return GTK_MESSAGE_WARNING;
    case MessageBoxType::kError:
      return GTK_MESSAGE_ERROR;
    case MessageBoxType::kQuestion:
      return GTK_MESSAGE_QUESTION;
    default:
      return GTK_MESSAGE_OTHER;
  }
}

// GTK's translation for the common answers, the label itself otherwise.
const char* StockLabelForButton(const std::string& label) {
  const std::string lower = base::ToLowerASCII(label);
  if (lower == "cancel")
    return gtk_util::StockCancelLabel();
  if (lower == "no")
    return gtk_util::StockNoLabel();
  if (lower == "ok")
    return gtk_util::StockOkLabel();
  if (lower == "yes")
    return gtk_util::StockYesLabel();
  // Points into the caller's string and is valid only as long as that is. "Cancel" has returned
  // above; "Cancel all" matches no stock word and ends up here unchanged.
  return label.c_str();
}

// One box and its dialog. GTK's signal handlers and the parent's observer list hold this object's
// address, so it must stay where it was built and cannot be copied.
class GtkMessageBox : public NativeWindowObserver {
 public:
  explicit GtkMessageBox(const MessageBoxSettings& settings)
      : id_(settings.id),
        cancel_id_(settings.cancel_id),
        parent_(settings.parent_window) {
    // The message is passed as an argument to "%s", so a percent sign in it is shown as it is and
    // not read as a format.
    dialog_ = gtk_message_dialog_new(nullptr, static_cast<GtkDialogFlags>(0),
                                     GtkMessageTypeFor(settings.type),
                                     GTK_BUTTONS_NONE, "%s",
                                     settings.message.c_str());
    if (id_)
      GetDialogsMap()[*id_] = dialog_;
    if (!settings.detail.empty()) {
      gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_),
                                               "%s", settings.detail.c_str());
    }
    if (!settings.title.empty())
      gtk_window_set_title(GTK_WINDOW(dialog_), settings.title.c_str());

    if (!settings.icon.IsEmpty()) {
      const gfx::ImageSkiaRep& rep = settings.icon.GetRepresentation(1.0f);
      if (GdkPixbuf* pixbuf = gtk_util::PixbufFromBitmap(rep)) {
        GdkPixbuf* scaled = gtk_symbols::gdk_pixbuf_scale_simple(
            pixbuf, kIconSize, kIconSize, GDK_INTERP_BILINEAR);
        if (scaled) {
          // The image widget takes its own reference to the pixbuf, so both references made here
          // are dropped below.
          GtkWidget* image = gtk_image_new_from_pixbuf(scaled);
          G_GNUC_BEGIN_IGNORE_DEPRECATIONS
          gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog_), image);
          G_GNUC_END_IGNORE_DEPRECATIONS
          gtk_widget_show(image);
          g_object_unref(scaled);
        }
        g_object_unref(pixbuf);
      }
    }

    if (!settings.checkbox_label.empty()) {
      GtkWidget* check_button =
          gtk_check_button_new_with_label(settings.checkbox_label.c_str());
      // Connected before the state is set: a box that starts checked emits "toggled", and the
      // handler copies that into checkbox_checked_. One that starts unchecked emits nothing, which
      // agrees with the member's initial false.
      signals_.emplace_back(check_button, "toggled",
                            G_CALLBACK(&OnCheckToggled), this);
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check_button),
                                   settings.checkbox_checked);
      gtk_container_add(GTK_CONTAINER(gtk_message_dialog_get_message_area(
                            GTK_MESSAGE_DIALOG(dialog_))),
                        check_button);
      // Show() uses gtk_widget_show() on the dialog alone, which does not show children, so a
      // widget added by hand needs its own call.
      gtk_widget_show(check_button);
    }

    if (settings.buttons.empty()) {
      gtk_dialog_add_button(GTK_DIALOG(dialog_), StockLabelForButton("OK"), 0);
    } else {
      // The response id is the button's index: with "Save" and "Cancel", the second button answers
      // 1. GTK's predefined responses are negative, so they cannot be mistaken for a button.
      for (size_t i = 0; i < settings.buttons.size(); ++i) {
        gtk_dialog_add_button(GTK_DIALOG(dialog_),
                              StockLabelForButton(settings.buttons[i]),
                              static_cast<int>(i));
      }
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog_), settings.default_id);

    if (parent_) {
      // Observing the parent lets OnWindowClosed() drop the pointer if the window goes first;
      // otherwise the destructor undoes this and the disabling.
      parent_->AddObserver(this);
      parent_->SetEnabled(false);
      gtk_util::SetTransientFor(dialog_, parent_->GetNativeWindow());
      gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
    }
  }

  GtkMessageBox(const GtkMessageBox&) = delete;
  GtkMessageBox& operator=(const GtkMessageBox&) = delete;

  ~GtkMessageBox() override {
    // The handlers are disconnected first, so destroying the dialog cannot call back into an
    // object that is being torn down.
    signals_.clear();
    gtk_widget_destroy(dialog_);
    if (parent_) {
      parent_->RemoveObserver(this);
      parent_->SetEnabled(true);
    }
    ForgetId();
  }

  void Show() {
    gtk_widget_show(dialog_);
    gtk_window_present(GTK_WINDOW(dialog_));
  }

  int RunSync() {
    if (!NativeModalLoop::CanRun())
      return cancel_id_;
    // The closure holds a bare dialog pointer. That works because the loop object is gone when
    // this method returns, before the box destroys its dialog.
    NativeModalLoop loop(base::BindOnce(
        [](GtkWidget* dialog) {
          gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        },
        dialog_));
    Show();
    const int response = gtk_dialog_run(GTK_DIALOG(dialog_));
    // Closing the window gives GTK_RESPONSE_DELETE_EVENT (-4) and a shutdown gives
    // GTK_RESPONSE_CANCEL (-6); both turn into cancel_id_.
    return response < 0 ? cancel_id_ : response;
  }

  void RunAsync(MessageBoxCallback callback) {
    callback_ = std::move(callback);
    // Hiding instead of the default destruction leaves the dialog to this object's destructor.
    signals_.emplace_back(dialog_, "delete-event",
                          G_CALLBACK(&gtk_widget_hide_on_delete), nullptr);
    signals_.emplace_back(dialog_, "response", G_CALLBACK(&OnResponseThunk),
                          this);
    Show();
  }

  // NativeWindowObserver:
  void OnWindowClosed() override {
    // From here on the destructor must not touch the window. The box itself stays open and can
    // still be answered.
    parent_->RemoveObserver(this);
    parent_ = nullptr;
  }

 private:
  // The id is released before the callback runs, so the callback can open a new box with the same
  // id without closing this hidden one. The parent is enabled again only by the destructor, after
  // the callback has returned.
  void OnResponse(int response) {
    // A newer box may have taken the id over meanwhile: its entry stays.
    ForgetId();
    gtk_widget_hide(dialog_);
    const int answer = response < 0 ? cancel_id_ : response;
    if (MessageBoxCallback callback = std::move(callback_))
      std::move(callback).Run(answer, checkbox_checked_);
    delete this;
  }

  // The destructor calls this again after OnResponse() did; by then the box has no entry of its
  // own and nothing is erased.
  void ForgetId() {
    if (!id_)
      return;
    auto it = GetDialogsMap().find(*id_);
    if (it != GetDialogsMap().end() && it->second == dialog_)
      GetDialogsMap().erase(it);
  }

  static void OnResponseThunk(GtkDialog* dialog, int response, gpointer self) {
    static_cast<GtkMessageBox*>(self)->OnResponse(response);
  }
  static void OnCheckToggled(GtkToggleButton* button, gpointer self) {
    static_cast<GtkMessageBox*>(self)->checkbox_checked_ =
        gtk_toggle_button_get_active(button);
  }

  std::optional<int> id_;
  int cancel_id_;
  bool checkbox_checked_ = false;
  NativeWindow* parent_;
  GtkWidget* dialog_ = nullptr;
  MessageBoxCallback callback_;
  std::vector<ui::ScopedGSignal> signals_;
};

}  // namespace

int ShowMessageBoxSync(const MessageBoxSettings& settings) {
  GtkMessageBox box(settings);
  return box.RunSync();
}

void ShowMessageBox(const MessageBoxSettings& settings,
                    MessageBoxCallback callback) {
  // gtk_window_close() only queues the close, so the old box is still alive when the new one
  // overwrites its map entry. The old box answers later, from the main loop.
  if (settings.id && GetDialogsMap().count(*settings.id))
    CloseMessageBox(*settings.id);
  auto* box = new GtkMessageBox(settings);
  box->RunAsync(std::move(callback));
}

void CloseMessageBox(int id) {
  auto it = GetDialogsMap().find(id);
  if (it == GetDialogsMap().end()) {
    LOG(ERROR) << "CloseMessageBox called with nonexistent ID";
    return;
  }
  gtk_window_close(GTK_WINDOW(it->second));
}

void ShowErrorBox(const std::u16string& title, const std::u16string& content) {
  // Without a display the text goes where the user of a terminal sees it.
  if (Browser::Get() && Browser::Get()->is_ready() && HasDisplay()) {
    MessageBoxSettings settings;
    settings.type = static_cast<int32_t>(MessageBoxType::kError);
    settings.title = "Error";
    settings.message = base::UTF16ToUTF8(title);
    settings.detail = base::UTF16ToUTF8(content);
    // No default button.
    settings.default_id = -1;
    GtkMessageBox box(settings);
    box.RunSync();
    return;
  }
  // The escape codes print the title in bold red on white and the content in black, then reset the
  // terminal.
  fprintf(stderr,
          "\033[1m\033[47m\033[31m%s\n\033[30m%s\033[0m\n",
          base::UTF16ToUTF8(title).c_str(),
          base::UTF16ToUTF8(content).c_str());
}

}  // namespace kestrune
