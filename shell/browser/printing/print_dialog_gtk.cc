/*
 * Shows GTK's print dialog and sends a finished PDF to the printer that was chosen in it.
 * ShowPrintDialog returns at once, and OnResponse later reports the choice through the callback.
 * SendToDialogPrinter finds that printer again by name, writes the PDF to a temporary file and
 * starts a print job, whose end OnJobSent reports. Because GTK calls back through plain pointers,
 * each callback's state is allocated on the heap and deleted by the handler that receives it.
 */
#include "shell/browser/printing/print_dialog_gtk.h"

#include <gtk/gtk.h>
#include <gtk/gtkunixprint.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>

#include <string>
#include <utility>

namespace kestrune {

namespace {

struct DialogState {
  base::OnceCallback<void(PrintDialogChoice)> done;
};

// Gives the chosen pages as text counted from 1: ranges 0 to 2 and 4 to 4 become "1-3,5-5". Empty
// means that no ranges were chosen.
std::string RangesOf(GtkPrintSettings* settings) {
  if (gtk_print_settings_get_print_pages(settings) != GTK_PRINT_PAGES_RANGES)
    return std::string();
  int count = 0;
  GtkPageRange* ranges = gtk_print_settings_get_page_ranges(settings, &count);
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (!text.empty()) text += ',';
    // GTK counts pages from 0.
    text += std::to_string(ranges[i].start + 1) + "-" +
            std::to_string(ranges[i].end + 1);
  }
  g_free(ranges);
  return text;
}

void OnResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* state = static_cast<DialogState*>(data);
  // Any answer other than OK, or OK with no printer selected, passes on the choice with its
  // default values.
  PrintDialogChoice choice;
  if (response == GTK_RESPONSE_OK) {
    GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
    GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(print_dialog);
    GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(print_dialog);
    if (printer) {
      choice.accepted = true;
      choice.printer = gtk_printer_get_name(printer);
      choice.copies = std::max(1, gtk_print_settings_get_n_copies(settings));
      choice.page_ranges = RangesOf(settings);
    }
    // The dialog returned a new reference to the settings, while the printer is only borrowed and
    // is not released.
    g_object_unref(settings);
  }
  gtk_widget_destroy(GTK_WIDGET(dialog));
  // The callback is moved out and the state deleted before it runs, so nothing here is touched
  // after the caller's code takes over.
  auto done = std::move(state->done);
  delete state;
  std::move(done).Run(std::move(choice));
}

struct JobState {
  base::OnceCallback<void(bool)> done;
  std::string path;
  GtkPrintJob* job;
};

void OnJobSent(GtkPrintJob* job, gpointer data, const GError* error) {
  auto* state = static_cast<JobState*>(data);
  // The file has to stay until this point, because the job reads it while sending.
  g_unlink(state->path.c_str());
  g_object_unref(state->job);
  auto done = std::move(state->done);
  delete state;
  std::move(done).Run(error == nullptr);
}

struct FindPrinter {
  std::string name;
  GtkPrinter* found = nullptr;
};

// Called for each printer in turn; returning TRUE ends the enumeration. The printer is only lent
// for the call, so a match takes a reference that SendToDialogPrinter releases.
gboolean MatchPrinter(GtkPrinter* printer, gpointer data) {
  auto* find = static_cast<FindPrinter*>(data);
  if (find->name == gtk_printer_get_name(printer)) {
    find->found = GTK_PRINTER(g_object_ref(printer));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void ShowPrintDialog(const std::string& title, int copies,
                     base::OnceCallback<void(PrintDialogChoice)> done) {
  GtkWidget* dialog = gtk_print_unix_dialog_new(title.c_str(), nullptr);
  GtkPrintUnixDialog* print_dialog = GTK_PRINT_UNIX_DIALOG(dialog);
  // The page is laid out by the engine: the dialog offers no page setup.
  gtk_print_unix_dialog_set_manual_capabilities(
      print_dialog,
      static_cast<GtkPrintCapabilities>(GTK_PRINT_CAPABILITY_COPIES |
                                        GTK_PRINT_CAPABILITY_PAGE_SET |
                                        GTK_PRINT_CAPABILITY_GENERATE_PDF));
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_n_copies(settings, std::max(1, copies));
  gtk_print_unix_dialog_set_settings(print_dialog, settings);
  g_object_unref(settings);
  // Ownership passes to the signal handler, and OnResponse deletes it.
  auto* state = new DialogState{std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse), state);
  gtk_widget_show(dialog);
}

void SendToDialogPrinter(const PrintDialogChoice& choice,
                         const std::string& title, const std::string& pdf,
                         base::OnceCallback<void(bool ok)> done) {
  FindPrinter find{choice.printer};
  // The last argument makes the call wait until the enumeration is over. That is why `find` can
  // live on the stack and be read right after.
  gtk_enumerate_printers(&MatchPrinter, &find, nullptr, TRUE);
  gchar* path = nullptr;
  const int fd = g_file_open_tmp("kestrune-print-XXXXXX.pdf", &path, nullptr);
  bool written = fd >= 0;
  if (written) {
    // Anything less than the whole document counts as a failure, so a cut-off PDF is not printed.
    written = write(fd, pdf.data(), pdf.size()) == static_cast<ssize_t>(pdf.size());
    close(fd);
  }
  if (!find.found || !written) {
    // `path` is null when the temporary file could not be created; otherwise the file is removed
    // here, since no job will do it.
    if (path) g_unlink(path);
    g_free(path);
    if (find.found) g_object_unref(find.found);
    std::move(done).Run(false);
    return;
  }
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_n_copies(settings, choice.copies);
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPrintJob* job = gtk_print_job_new(title.c_str(), find.found, settings, setup);
  // The job holds its own references to the settings, the page setup and the printer, so the local
  // ones are released.
  g_object_unref(settings);
  g_object_unref(setup);
  g_object_unref(find.found);
  GError* error = nullptr;
  if (!gtk_print_job_set_source_file(job, path, &error)) {
    g_clear_error(&error);
    g_unlink(path);
    g_free(path);
    g_object_unref(job);
    std::move(done).Run(false);
    return;
  }
  // The state takes over `done`, a copy of the path and the job's reference; OnJobSent releases
  // them all.
  auto* state = new JobState{std::move(done), path, job};
  g_free(path);
  gtk_print_job_send(job, &OnJobSent, state, nullptr);
}

}  // namespace kestrune
