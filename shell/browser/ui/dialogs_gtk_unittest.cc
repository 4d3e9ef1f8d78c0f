// The GTK message boxes and file choosers, inspected through GTK's own
// calls: labels, defaults, check box, modality to a parent window, closing
// by id, and what the chooser gets of filters and default paths.

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"
#include "gtest/gtest.h"
#include "shell/browser/native_window.h"
#include "shell/browser/test_support/native_window_test_util.h"
#include "shell/browser/ui/file_dialog.h"
#include "shell/browser/ui/gtk_runtime_symbols.h"
#include "shell/browser/ui/message_box.h"
#include "shell/common/gin_helper/test_support/browser_v8_test.h"
#include "ui/views/linux_ui/gtk_libraries.h"
#include "ui/views/test_support/views_test_util.h"

namespace kestrune {
namespace {

using views::test::RunUntil;

// The one shown top-level window of GTK type `type`, or null.
GtkWidget* FindShownWindow(GType type) {
  GtkWidget* found = nullptr;
  // The list belongs to the caller but holds no references to its widgets, so it is freed without
  // unreffing them.
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWidget* widget = GTK_WIDGET(item->data);
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type) &&
        gtk_widget_get_visible(widget)) {
      // The search goes on to the end, so with several matches the last one listed wins. Callers
      // should have only one such window open.
      found = widget;
    }
  }
  g_list_free(windows);
  return found;
}

std::string ButtonLabel(GtkWidget* dialog, int response) {
  GtkWidget* button =
      gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response);
  return button ? gtk_button_get_label(GTK_BUTTON(button)) : "<none>";
}

// Looks only at the direct children of the message area and returns null when the box has no check
// button.
GtkWidget* FindCheckButton(GtkWidget* dialog) {
  GtkWidget* area =
      gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* child = children; child; child = child->next) {
    if (GTK_IS_CHECK_BUTTON(child->data))
      found = GTK_WIDGET(child->data);
  }
  g_list_free(children);
  return found;
}

// The V8 environment of the base class is there for the file dialogs, which answer through
// promises; message boxes answer through the callback that Record makes.
class DialogsGtkTest : public gin_helper::test::BrowserV8Test {
 protected:
  void SetUp() override {
    BrowserV8Test::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test calls GTK without an
    // initialized toolkit.
    ASSERT_TRUE(views::test::InitializeToolkitForTesting());
    gtk_symbols::LoadGdkPixbufSymbols(ui::GetGdkPixbufLibraryHandle());
    // The chooser dialog, which can be looked at.
    gtk_symbols::UnloadGtkFileChooserNativeSymbols();
  }

  struct Answer {
    // Neither a button index nor a cancel id used in these tests, so a callback that has not run
    // cannot pass for an answer of 0.
    int response = -100;
    bool checked = false;
    bool done = false;
  };

  // The callback writes through a plain pointer, so the Answer has to outlive the box it was given
  // to.
  MessageBoxCallback Record(Answer* answer) {
    return base::BindOnce(
        [](Answer* answer, int response, bool checked) {
          *answer = {response, checked, true};
        },
        answer);
  }
};

TEST_F(DialogsGtkTest, MessageBoxButtonsAndCheckBox) {
  MessageBoxSettings settings;
  settings.type = static_cast<int32_t>(MessageBoxType::kQuestion);
  settings.title = "Question";
  settings.message = "Go on?";
  settings.detail = "Details";
  settings.buttons = {"Cancel", "NO", "Maybe"};
  // Indices into `buttons`: 2 is "Maybe" and 0 is "Cancel". The same numbers come back as
  // responses.
  settings.default_id = 2;
  settings.cancel_id = 0;
  settings.checkbox_label = "Remember";
  settings.checkbox_checked = true;
  Answer answer;
  ShowMessageBox(settings, Record(&answer));

  GtkWidget* dialog = FindShownWindow(GTK_TYPE_MESSAGE_DIALOG);
  ASSERT_TRUE(dialog);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "Question");
  // Common answers take GTK's translated labels; others stay as written.
  EXPECT_EQ(ButtonLabel(dialog, 0), "_Cancel");
  // The match ignores case: "NO" becomes "_No", where the underscore marks the mnemonic letter.
  EXPECT_EQ(ButtonLabel(dialog, 1), "_No");
  EXPECT_EQ(ButtonLabel(dialog, 2), "Maybe");
  EXPECT_EQ(gtk_window_get_default_widget(GTK_WINDOW(dialog)),
            gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 2));
  GtkMessageType type;
  g_object_get(dialog, "message-type", &type, nullptr);
  EXPECT_EQ(type, GTK_MESSAGE_QUESTION);
  GtkWidget* check = FindCheckButton(dialog);
  ASSERT_TRUE(check);
  EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)));

  // The answer carries the check box as the user left it.
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), FALSE);
  // Emits the response signal before it returns, so the answer can be checked at once without
  // turning the main loop.
  gtk_dialog_response(GTK_DIALOG(dialog), 2);
  ASSERT_TRUE(answer.done);
  EXPECT_EQ(answer.response, 2);
  EXPECT_FALSE(answer.checked);
  EXPECT_FALSE(FindShownWindow(GTK_TYPE_MESSAGE_DIALOG));
}

TEST_F(DialogsGtkTest, MessageBoxWithoutButtons) {
  MessageBoxSettings settings;
  settings.message = "Done";
  // Outside the range of the single button, so an answer of 4 can only have come from the cancel
  // id.
  settings.cancel_id = 4;
  Answer answer;
  ShowMessageBox(settings, Record(&answer));
  GtkWidget* dialog = FindShownWindow(GTK_TYPE_MESSAGE_DIALOG);
  ASSERT_TRUE(dialog);
  // An empty button list still gives one button, with id 0.
  EXPECT_EQ(ButtonLabel(dialog, 0), "_Ok");
  EXPECT_EQ(ButtonLabel(dialog, 1), "<none>");
  EXPECT_FALSE(FindCheckButton(dialog));
  // Any GTK response (the window's close) is the cancel id.
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
  EXPECT_EQ(answer.response, 4);
}

TEST_F(DialogsGtkTest, MessageBoxIsModalToItsParent) {
  std::unique_ptr<NativeWindow> parent = test::CreateHiddenWindow();
  ASSERT_TRUE(parent->IsEnabled());
  MessageBoxSettings settings;
  settings.message = "Modal";
  settings.parent_window = parent.get();
  Answer answer;
  ShowMessageBox(settings, Record(&answer));
  GtkWidget* dialog = FindShownWindow(GTK_TYPE_MESSAGE_DIALOG);
  ASSERT_TRUE(dialog);
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)),
            parent->GetNativeWindow());
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
  // The parent is disabled for as long as the box is open and enabled again by the answer, not by
  // a later turn of the main loop.
  EXPECT_FALSE(parent->IsEnabled());
  gtk_dialog_response(GTK_DIALOG(dialog), 0);
  EXPECT_TRUE(parent->IsEnabled());

  // A parent that closes while its box is open is not touched again.
  ShowMessageBox(settings, Record(&answer));
  dialog = FindShownWindow(GTK_TYPE_MESSAGE_DIALOG);
  ASSERT_TRUE(dialog);
  parent->CloseImmediately();
  parent.reset();
  // The box outlives its parent and must still answer. From here on settings.parent_window refers
  // to a destroyed window, so these settings must not open another box.
  gtk_dialog_response(GTK_DIALOG(dialog), 0);
  EXPECT_EQ(answer.response, 0);
}

TEST_F(DialogsGtkTest, MessageBoxesClosedById) {
  MessageBoxSettings settings;
  settings.message = "First";
  settings.buttons = {"A", "B"};
  settings.cancel_id = 1;
  settings.id = 9;
  Answer first;
  ShowMessageBox(settings, Record(&first));
  ASSERT_TRUE(FindShownWindow(GTK_TYPE_MESSAGE_DIALOG));
  CloseMessageBox(9);
  // After a close by id the test waits for the answer instead of expecting it as soon as
  // CloseMessageBox returns.
  ASSERT_TRUE(RunUntil([&] { return first.done; }));
  // Closing by id answers with cancel_id, here 1, as if the user had dismissed the box.
  EXPECT_EQ(first.response, 1);
  // Gone: closing it again only logs.
  CloseMessageBox(9);

  // A new box with the id of an open one closes that one first.
  Answer older;
  Answer newer;
  ShowMessageBox(settings, Record(&older));
  ShowMessageBox(settings, Record(&newer));
  ASSERT_TRUE(RunUntil([&] { return older.done; }));
  EXPECT_EQ(older.response, 1);
  // Only the older box was closed. Id 9 now belongs to the newer one, which is what the next
  // CloseMessageBox reaches.
  EXPECT_FALSE(newer.done);
  CloseMessageBox(9);
  // The wait also keeps the local `newer` alive until the callback that points to it has run.
  ASSERT_TRUE(RunUntil([&] { return newer.done; }));
}

class FileChooserTest : public DialogsGtkTest {
 protected:
  // Turns the main loop until the promise leaves the pending state. A cancelled dialog counts as
  // fulfilled too, with `canceled` set in the result, so a rejection fails the test.
  v8::Local<v8::Object> Settle(v8::Local<v8::Promise> promise) {
    RunUntil([&] { return promise->State() != v8::Promise::kPending; });
    EXPECT_EQ(promise->State(), v8::Promise::kFulfilled);
    return promise->Result().As<v8::Object>();
  }

  // The chooser takes its folder while it loads.
  static std::string CurrentFolder(GtkFileChooser* chooser) {
    std::string result;
    // Polls until the folder is no longer empty. GTK returns a newly allocated string or null, so
    // each turn frees its own copy. If no folder turns up the result is empty and the caller's
    // comparison fails.
    RunUntil([&] {
      gchar* folder = gtk_file_chooser_get_current_folder(chooser);
      result = folder ? folder : "";
      g_free(folder);
      return !result.empty();
    });
    return result;
  }

  // Turns the whole result into one string, so a comparison covers each property and also their
  // order.
  std::string Json(v8::Local<v8::Value> value) {
    return gin::V8ToString(
        isolate(), v8::JSON::Stringify(context(), value).ToLocalChecked());
  }

  // Deletes the directory with its contents when the fixture is destroyed.
  base::ScopedTempDir dir_;
};

TEST_F(FileChooserTest, FiltersAndFolder) {
  ASSERT_TRUE(dir_.CreateUniqueTempDir());
  std::unique_ptr<NativeWindow> parent = test::CreateHiddenWindow();
  file_dialog::DialogSettings settings;
  settings.title = "Pick";
  settings.parent_window = parent.get();
  // An existing directory, so the chooser should open in it.
  settings.default_path = dir_.GetPath();
  // Covers a plain extension, the "*" wildcard, mixed case and an extension with a dot inside.
  settings.filters = {{"Images", {"png", "*"}}, {"Mixed", {"JpEg", "tar.gz"}}};
  // Bits 2 and 4, together 20; the select_multiple and show_hidden checks below each depend on one
  // of them.
  settings.properties = (1 << 2) | (1 << 4);  // Several, hidden files.
  v8::HandleScope handle_scope(isolate());
  gin_helper::Promise<gin_helper::Dictionary> promise(isolate());
  // Has to be taken before the promise is moved into the dialog; afterwards this handle is the
  // test's only way to the result.
  v8::Local<v8::Promise> handle = promise.GetHandle();
  file_dialog::ShowOpenDialog(settings, std::move(promise));

  GtkWidget* dialog = FindShownWindow(GTK_TYPE_FILE_CHOOSER_DIALOG);
  ASSERT_TRUE(dialog);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  EXPECT_FALSE(parent->IsEnabled());
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)),
            parent->GetNativeWindow());
  EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
  EXPECT_TRUE(gtk_file_chooser_get_show_hidden(chooser));
  EXPECT_EQ(ButtonLabel(dialog, GTK_RESPONSE_ACCEPT), "_Open");
  EXPECT_TRUE(gtk_file_chooser_get_preview_widget(chooser));
  EXPECT_EQ(CurrentFolder(chooser), dir_.GetPath().value());

  std::vector<std::string> filters;
  // As with the window list, only the list is the caller's; the filters stay with the chooser.
  GSList* list = gtk_file_chooser_list_filters(chooser);
  for (GSList* item = list; item; item = item->next) {
    // GTK 3 has no getter for a filter's patterns, so the filter is compared through its GVariant
    // form printed as text. For example "tar.gz" gives '*.[tT][aA][rR].[gG][zZ]', with the dots
    // unchanged.
    GVariant* variant = gtk_file_filter_to_gvariant(GTK_FILE_FILTER(item->data));
    gchar* text = g_variant_print(variant, FALSE);
    filters.push_back(text);
    g_free(text);
    g_variant_unref(variant);
  }
  g_slist_free(list);
  // Letters match in either case; "*" is every file.
  EXPECT_EQ(filters,
            (std::vector<std::string>{
                "('Images', [(0, '*.[pP][nN][gG]'), (0, '*')])",
                "('Mixed', [(0, '*.[jJ][pP][eE][gG]'), (0, '*.[tT][aA][rR].[gG][zZ]')])"}));

  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(Json(Settle(handle)), R"({"canceled":true,"filePaths":[]})");
  EXPECT_TRUE(parent->IsEnabled());
}

TEST_F(FileChooserTest, DefaultPathProposesAName) {
  ASSERT_TRUE(dir_.CreateUniqueTempDir());
  const base::FilePath report = dir_.GetPath().Append("report.txt");
  // A path to a file splits into folder and name, even though report.txt is never created. An
  // existing directory gives only the folder, and a relative path is checked for its name alone.
  const struct {
    base::FilePath default_path;
    std::string folder;  // Empty: GTK's own choice.
    std::string name;
  } cases[] = {
      {report, dir_.GetPath().value(), "report.txt"},
      {dir_.GetPath(), dir_.GetPath().value(), ""},
      {base::FilePath("relative/draft.md"), "", "draft.md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.default_path.value());
    file_dialog::DialogSettings settings;
    settings.default_path = c.default_path;
    // Bit 3, value 8, which the overwrite confirmation check below relies on.
    settings.properties = 1 << 3;  // Ask before overwriting.
    // Inside the loop, so the handles of each case are released before the next one starts.
    v8::HandleScope handle_scope(isolate());
    gin_helper::Promise<gin_helper::Dictionary> promise(isolate());
    v8::Local<v8::Promise> handle = promise.GetHandle();
    file_dialog::ShowSaveDialog(settings, std::move(promise));
    GtkWidget* dialog = FindShownWindow(GTK_TYPE_FILE_CHOOSER_DIALOG);
    ASSERT_TRUE(dialog);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_EQ(ButtonLabel(dialog, GTK_RESPONSE_ACCEPT), "_Save");
    EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
    if (!c.folder.empty()) {
      EXPECT_EQ(CurrentFolder(chooser), c.folder);
    }
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_EQ(std::string(name ? name : ""), c.name);
    g_free(name);
    // Closing the window counts as cancelling. It also has to happen before the next case, because
    // FindShownWindow expects a single chooser on screen.
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    // A save reports one path, empty when cancelled, where the open dialog reports a list.
    EXPECT_EQ(Json(Settle(handle)), R"({"canceled":true,"filePath":""})");
  }
}

}  // namespace
}  // namespace kestrune
