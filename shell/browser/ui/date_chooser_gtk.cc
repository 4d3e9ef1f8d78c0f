// The day chooser of a page's date input: a GTK calendar in a dialog,
// modal to the page's window, starting from the input's day (or today).
// A double click on a day chooses it, as the buttons do.

#include <gtk/gtk.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/functional/callback.h"
#include "shell/browser/api/kestrune_api_web_contents.h"
#include "shell/browser/native_window.h"
#include "shell/browser/ui/gtk_util.h"

namespace kestrune::api {

namespace {

struct DateRequest {
  base::OnceCallback<void(std::optional<std::string>)> done;
  base::WeakPtr<NativeWindow> parent;
  GtkCalendar* calendar;
};

void OnResponse(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DateRequest> request(static_cast<DateRequest*>(data));
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_OK) {
    guint year = 0, month = 0, day = 0;
    gtk_calendar_get_date(request->calendar, &year, &month, &day);
    char text[16];
    // GTK counts months from 0.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", year, month + 1, day);
    chosen = text;
  }
  if (request->parent) request->parent->SetEnabled(true);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  std::move(request->done).Run(chosen);
}

void OnDoubleClick(GtkCalendar*, gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
}

}  // namespace

void WebContents::OpenDateChooser(
    content::RenderFrameHost* frame, const std::string& value,
    base::OnceCallback<void(std::optional<std::string>)> done) {
  NativeWindow* parent = owner_window();
  // Without a window to show it for, the request is answered as cancelled.
  if (!parent) {
    std::move(done).Run(std::nullopt);
    return;
  }
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      "Select a date", nullptr, GTK_DIALOG_MODAL, "_Cancel", GTK_RESPONSE_CANCEL, "_Select",
      GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* calendar = gtk_calendar_new();
  unsigned year = 0, month = 0, day = 0;
  // The browser has checked `value` is "yyyy-mm-dd" (or empty).
  if (std::sscanf(value.c_str(), "%4u-%2u-%2u", &year, &month, &day) == 3) {
    gtk_calendar_select_month(GTK_CALENDAR(calendar), month - 1, year);
    gtk_calendar_select_day(GTK_CALENDAR(calendar), day);
  }
  gtk_widget_set_margin_start(calendar, 6);
  gtk_widget_set_margin_end(calendar, 6);
  gtk_widget_set_margin_top(calendar, 6);
  gtk_widget_set_margin_bottom(calendar, 6);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), calendar, TRUE,
                     TRUE, 0);
  gtk_util::SetTransientFor(dialog, parent->GetNativeWindow());
  parent->SetEnabled(false);
  auto* request =
      new DateRequest{std::move(done), parent->GetWeakPtr(), GTK_CALENDAR(calendar)};
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), request);
  g_signal_connect(calendar, "day-selected-double-click", G_CALLBACK(OnDoubleClick), dialog);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(calendar);
}

}  // namespace kestrune::api
