#ifndef SHELL_BROWSER_PRINTING_PRINT_DIALOG_GTK_H_
#define SHELL_BROWSER_PRINTING_PRINT_DIALOG_GTK_H_

#include <string>

#include "base/functional/callback.h"

namespace kestrune {

// What the user chose in the print dialog: the printer and how many
// copies of which pages ("1-2,4"; empty: all).
struct PrintDialogChoice {
  bool accepted = false;
  std::string printer;
  int copies = 1;
  std::string page_ranges;
};

// Shows the system's print dialog (GTK) for a document titled `title`,
// started with `copies`; `done` runs once it is answered or closed.
void ShowPrintDialog(const std::string& title, int copies,
                     base::OnceCallback<void(PrintDialogChoice)> done);

// Sends `pdf` to the printer the dialog chose, through GTK's print job;
// `done` gets whether the printer took it.
void SendToDialogPrinter(const PrintDialogChoice& choice,
                         const std::string& title, const std::string& pdf,
                         base::OnceCallback<void(bool ok)> done);

}  // namespace kestrune

#endif  // SHELL_BROWSER_PRINTING_PRINT_DIALOG_GTK_H_
