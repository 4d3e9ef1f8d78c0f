#ifndef SHELL_BROWSER_PRINTING_PRINT_VIEW_MANAGER_KESTRUNE_H_
#define SHELL_BROWSER_PRINTING_PRINT_VIEW_MANAGER_KESTRUNE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/functional/callback.h"
#include "base/memory/weak_ptr.h"
#include "base/values.h"
#include "components/printing/common/print.mojom.h"
#include "content/public/browser/global_routing_id.h"
#include "content/public/browser/web_contents_user_data.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"

namespace content {
class RenderFrameHost;
}

namespace kestrune {

// The print manager of a page: PDF jobs for printToPDF, print jobs to a
// printer (silently through the print service, or through the system's
// print dialog), and the page's own window.print(), which is refused while
// a PDF job is under way. Print preview is not offered.
class PrintViewManagerKestrune
    : public content::WebContentsUserData<PrintViewManagerKestrune> {
 public:
  // A PDF print result (see print.mojom) and the document.
  using PdfCallback = base::OnceCallback<void(int result, std::string pdf)>;
  using PrintCallback =
      base::OnceCallback<void(bool success, const std::string& reason)>;

  static void CreateForWebContents(content::WebContents* contents);
  ~PrintViewManagerKestrune() override;

  // Binds a frame's requests to the manager of its page; dropped when the
  // frame has no page or the page no manager.
  static void BindPrintManagerHost(
      mojo::PendingAssociatedReceiver<printing::mojom::PrintManagerHost> receiver,
      content::RenderFrameHost* frame);

  // Renders the frame's document as PDF; `params->document_cookie` names
  // the job. Overlapping jobs are allowed.
  void PrintToPdf(content::RenderFrameHost* frame,
                  const std::string& page_ranges,
                  printing::mojom::PrintParamsPtr params, PdfCallback callback);

  // Prints the frame (or the focused frame inside it when that has a text
  // selection) to the printer "deviceName" of `settings` (the print
  // settings of webContents.print()), or, unless `silent`, to what the
  // user picks in the print dialog. `callback` runs once when the job
  // ends; not at all when printing cannot start.
  void PrintNow(content::RenderFrameHost* frame, bool silent,
                base::Value::Dict settings, PrintCallback callback);

  const std::vector<int32_t>& pending_pdf_jobs() const { return pdf_jobs_; }

  // What window.print() of `frame` asks.
  void ScriptedPrint(content::RenderFrameHost* frame);

 private:
  class FrameReceiver;
  explicit PrintViewManagerKestrune(content::WebContents* contents);

  void OnPdfJobDone(int32_t cookie, PdfCallback callback, int32_t result,
                    const std::vector<uint8_t>& pdf);

  std::vector<int32_t> pdf_jobs_;
  // A print job of the page's window.print() is under way.
  bool scripted_print_running_ = false;
  // A job cookie for print jobs, apart from those of printToPDF.
  int32_t next_print_cookie_ = -1;
  std::map<content::GlobalRenderFrameHostId, std::unique_ptr<FrameReceiver>>
      receivers_;
  base::WeakPtrFactory<PrintViewManagerKestrune> weak_factory_{this};
};

// What print settings of webContents.print() lay a page out as: paper,
// margins, scale, background and header and footer, in CSS pixels.
printing::mojom::PrintParamsPtr PrintParamsFromSettings(
    const base::Value::Dict& settings);
// The pages of its "pageRange" list as a page-range text ("1-2,4").
std::string PageRangesFromSettings(const base::Value::Dict& settings);
// The printer resolution it asks for ("dpiHorizontal", "dpiVertical"),
// false (and 0 x 0) for none.
bool ResolutionFromSettings(const base::Value::Dict& settings, int* horizontal,
                            int* vertical);
// The IPP job attributes it asks for (copies, sides, colour, resolution).
std::map<std::string, std::string> JobOptionsFromSettings(
    const base::Value::Dict& settings);

}  // namespace kestrune

#endif  // SHELL_BROWSER_PRINTING_PRINT_VIEW_MANAGER_KESTRUNE_H_
