// The pickers of a page's month, week and time inputs, each a dialog modal
// to the page's window: a GTK calendar for a month or a week (any day of
// it chooses it), two spin buttons for the hours and minutes of a time.

#include <gtk/gtk.h>

#include <cstdio>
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

// State of one open picker. The type decides which widget pointers are set: `hours` and `minutes`
// for "time", `calendar` for the rest. The widgets belong to the dialog, so the pointers are good
// only until it is destroyed.
struct DateTimeRequest {
  std::string type;
  base::OnceCallback<void(std::optional<std::string>)> done;
  base::WeakPtr<NativeWindow> parent;
  GtkCalendar* calendar = nullptr;
  GtkSpinButton* hours = nullptr;
  GtkSpinButton* minutes = nullptr;
};

// The ISO week ("yyyy-Www") of a day: the week's year may be the day's
// year before or after.
std::string WeekOf(guint year, guint month, guint day) {
  // GDate counts months from 1, so callers must already have added one to GTK's month.
  GDate* date = g_date_new_dmy(static_cast<GDateDay>(day),
                               static_cast<GDateMonth>(month),
                               static_cast<GDateYear>(year));
  const guint week = g_date_get_iso8601_week_of_year(date);
  int week_year = static_cast<int>(year);
  // Only the days around New Year can differ. 1 January 2021 lies in week 53, so it becomes
  // 2020-W53, and 30 December 2024 lies in week 1, so it becomes 2025-W01.
  if (month == 1 && week >= 52)
    --week_year;
  else if (month == 12 && week == 1)
    ++week_year;
  g_date_free(date);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-W%02u", week_year, week);
  return text;
}

// Reads the widgets into the text form of the input's type: "hh:mm", "yyyy-Www" or "yyyy-mm". It
// needs the dialog's widgets alive.
std::string Chosen(DateTimeRequest* request) {
  char text[16];
  if (request->type == "time") {
    // What was typed counts even when the field still has the focus.
    gtk_spin_button_update(request->hours);
    gtk_spin_button_update(request->minutes);
    std::snprintf(text, sizeof text, "%02d:%02d",
                  gtk_spin_button_get_value_as_int(request->hours),
                  gtk_spin_button_get_value_as_int(request->minutes));
    return text;
  }
  guint year = 0, month = 0, day = 0;
  gtk_calendar_get_date(request->calendar, &year, &month, &day);
  // GTK counts months from 0.
  if (request->type == "week")
    return WeekOf(year, month + 1, day);
  // The selected day is dropped, so any day of the month gives the same answer.
  std::snprintf(text, sizeof text, "%04u-%02u", year, month + 1);
  return text;
}

// Owns the request from here on and frees it on return. The answer must be read before the dialog
// is destroyed, as the widgets go with it; the page's callback runs after the window is enabled
// again.
void OnResponse(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<DateTimeRequest> request(static_cast<DateTimeRequest*>(data));
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_OK)
    chosen = Chosen(request.get());
  if (request->parent) request->parent->SetEnabled(true);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  std::move(request->done).Run(chosen);
}

// Goes through the dialog's own response, so a double click and the Select button share
// OnResponse.
void OnDoubleClick(GtkCalendar*, gpointer dialog) {
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
}

// Hours and minutes show with two digits, as the input shows them.
gboolean OnSpinOutput(GtkSpinButton* spin, gpointer) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", gtk_spin_button_get_value_as_int(spin));
  gtk_entry_set_text(GTK_ENTRY(spin), text);
  // TRUE tells GTK the text is already set; otherwise its default formatting would replace it and
  // drop the leading zero.
  return TRUE;
}

// Makes a field for whole numbers from 0 to `max`. With wrapping on, stepping up from 23 hours or
// 59 minutes lands on 0.
GtkSpinButton* NewSpin(int max, int value) {
  GtkWidget* spin = gtk_spin_button_new_with_range(0, max, 1);
  gtk_spin_button_set_digits(GTK_SPIN_BUTTON(spin), 0);
  gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);
  gtk_spin_button_set_wrap(GTK_SPIN_BUTTON(spin), TRUE);
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
  // Enter in the field triggers the dialog's default response, which is set to OK.
  gtk_entry_set_activates_default(GTK_ENTRY(spin), TRUE);
  gtk_entry_set_width_chars(GTK_ENTRY(spin), 2);
  g_signal_connect(spin, "output", G_CALLBACK(OnSpinOutput), nullptr);
  // Set a second time now that the handler is connected: GTK emits "output" even for an unchanged
  // value, so the first text shown also has two digits, 7 appearing as "07".
  gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
  return GTK_SPIN_BUTTON(spin);
}

}  // namespace

// Builds the dialog for the type, fills it from `value` and returns at once; the answer comes
// later through `done`, from OnResponse.
void WebContents::OpenDateTimeChooser(
    content::RenderFrameHost* frame, const std::string& type,
    const std::string& value,
    base::OnceCallback<void(std::optional<std::string>)> done) {
  NativeWindow* parent = owner_window();
  // Without a window to show it for, the request is answered as cancelled.
  if (!parent) {
    std::move(done).Run(std::nullopt);
    return;
  }
  const char* title = type == "time"    ? "Select a time"
                      : type == "week" ? "Select a week"
                                       : "Select a month";
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      title, nullptr, GTK_DIALOG_MODAL, "_Cancel", GTK_RESPONSE_CANCEL, "_Select",
      GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  // Created before the widgets so that the branches below can store their pointers in it.
  // OnResponse frees it.
  auto* request = new DateTimeRequest{type, std::move(done), parent->GetWeakPtr()};
  GtkWidget* content = gtk_widget_new(GTK_TYPE_BOX, "orientation",
                                      GTK_ORIENTATION_HORIZONTAL, "spacing", 6,
                                      "margin", 6, nullptr);
  GtkWidget* focus = nullptr;
  // The browser has checked `value` has the type's form (or is empty).
  if (type == "time") {
    // An empty value matches nothing in sscanf, so the zeros stand and the picker starts at 00:00.
    int hours = 0, minutes = 0;
    std::sscanf(value.c_str(), "%2d:%2d", &hours, &minutes);
    request->hours = NewSpin(23, hours);
    request->minutes = NewSpin(59, minutes);
    gtk_box_pack_start(GTK_BOX(content), GTK_WIDGET(request->hours), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), gtk_label_new(":"), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), GTK_WIDGET(request->minutes), FALSE, FALSE, 0);
    focus = GTK_WIDGET(request->hours);
  } else {
    GtkWidget* calendar = gtk_calendar_new();
    unsigned year = 0, month = 0, week = 0;
    // When neither form matches, as with an empty value, the new calendar stays on today.
    if (type == "month" &&
        std::sscanf(value.c_str(), "%4u-%2u", &year, &month) == 2) {
      // GTK's months start at 0, so "2024-03" selects month 2.
      gtk_calendar_select_month(GTK_CALENDAR(calendar), month - 1, year);
      gtk_calendar_select_day(GTK_CALENDAR(calendar), 1);
    } else if (type == "week" &&
               std::sscanf(value.c_str(), "%4u-W%2u", &year, &week) == 2) {
      // The week's Monday: week 1 holds 4 January.
      GDate* date = g_date_new_dmy(4, G_DATE_JANUARY, static_cast<GDateYear>(year));
      // Steps back from 4 January to its Monday, then forward by whole weeks. For 2025-W10, 4
      // January is a Saturday, so five days back is 30 December 2024, and 9 * 7 = 63 days on is 3
      // March 2025.
      g_date_subtract_days(date, g_date_get_weekday(date) - G_DATE_MONDAY);
      g_date_add_days(date, (week - 1) * 7);
      // The year is taken from the date, not from `value`: the Monday of 2025-W01 falls in
      // December 2024. WeekOf turns that day back into 2025-W01.
      gtk_calendar_select_month(GTK_CALENDAR(calendar), g_date_get_month(date) - 1,
                                g_date_get_year(date));
      gtk_calendar_select_day(GTK_CALENDAR(calendar), g_date_get_day(date));
      g_date_free(date);
    }
    if (type == "week")
      gtk_calendar_set_display_options(
          GTK_CALENDAR(calendar),
          static_cast<GtkCalendarDisplayOptions>(
              GTK_CALENDAR_SHOW_HEADING | GTK_CALENDAR_SHOW_DAY_NAMES |
              GTK_CALENDAR_SHOW_WEEK_NUMBERS));
    request->calendar = GTK_CALENDAR(calendar);
    gtk_box_pack_start(GTK_BOX(content), calendar, TRUE, TRUE, 0);
    g_signal_connect(calendar, "day-selected-double-click", G_CALLBACK(OnDoubleClick),
                     dialog);
    focus = calendar;
  }
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), content,
                     TRUE, TRUE, 0);
  gtk_util::SetTransientFor(dialog, parent->GetNativeWindow());
  // Undone in OnResponse, whichever way the dialog is answered.
  parent->SetEnabled(false);
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), request);
  gtk_widget_show_all(dialog);
  gtk_widget_grab_focus(focus);
}

}  // namespace kestrune::api
