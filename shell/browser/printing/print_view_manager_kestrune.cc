/*
 * Prints a page's frames: to a PDF handed back to the caller, to a named printer, or to one picked
 * in a dialog. Each route turns settings into print parameters, asks the frame's renderer for a
 * PDF over a fresh associated remote, and passes the bytes on when the reply comes. Cookies of PDF
 * jobs are held from request to reply, and while one is held window.print() is refused. The work
 * is asynchronous, so callbacks reach the manager through weak pointers and look frames up again
 * by id. The free functions at the end translate settings and share no state.
 */
#include "shell/browser/printing/print_view_manager_kestrune.h"

#include <algorithm>
#include <utility>

#include "base/functional/bind.h"
#include "base/functional/callback_helpers.h"
#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "base/task/task_traits.h"
#include "base/task/thread_pool.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "content/public/browser/render_frame_host.h"
#include "content/public/browser/web_contents.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/associated_remote.h"
#include "printing/backend/print_backend.h"
#include "shell/browser/printing/print_dialog_gtk.h"

namespace kestrune {

namespace {

// CSS pixels are 96 to the inch and an inch is 25400 microns, so a width of 215900 microns becomes
// 816 pixels.
constexpr double kPixelsPerMicron = 96.0 / 25400.0;
// The print dialog's and the default margin type's margins: 0.4 in.
constexpr double kDefaultMargin = 38.4;
// Result given when no renderer could be asked. It only has to differ from 0, which PrintNow's
// reply handler takes as success.
constexpr int kPrintingFailed = 1;
// The resolution of print settings that name none.
constexpr int kDefaultDpi = 72;

}  // namespace

// One frame's end of the print manager.
class PrintViewManagerKestrune::FrameReceiver
    : public printing::mojom::PrintManagerHost {
 public:
  // The receiver is bound to this object on construction, so requests can arrive from then on and
  // stop when the object is destroyed.
  FrameReceiver(PrintViewManagerKestrune* manager,
                content::GlobalRenderFrameHostId frame,
                mojo::PendingAssociatedReceiver<printing::mojom::PrintManagerHost>
                    receiver)
      : manager_(manager), frame_(frame), receiver_(this, std::move(receiver)) {}

  void ScriptedPrint() override {
    // The id is resolved on each call, as the frame may be gone by the time its message is
    // handled; the request is then dropped.
    if (content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_))
      manager_->ScriptedPrint(frame);
  }
  void SetupScriptedPrintPreview(SetupScriptedPrintPreviewCallback) override {
    // The reply is never sent: the renderer is ended for asking.
    mojo::ReportBadMessage("Invalid SetupScriptedPrintPreview Call");
  }

 private:
  // A bare pointer is enough here: the manager owns this object through receivers_, so it outlives
  // it.
  PrintViewManagerKestrune* const manager_;
  // An id rather than a pointer, because this object stays in the manager's map and does not
  // follow the frame's lifetime.
  const content::GlobalRenderFrameHostId frame_;
  mojo::AssociatedReceiver<printing::mojom::PrintManagerHost> receiver_;
};

// static
void PrintViewManagerKestrune::CreateForWebContents(
    content::WebContents* contents) {
  // A second call must change nothing: SetUserData would replace the manager under the same key,
  // and its held cookies and bound receivers would go with it.
  if (FromWebContents(contents)) return;
  // The constructor is private, so std::make_unique could not reach it. The contents own the
  // manager from here on.
  contents->SetUserData(UserDataKey(),
                        std::unique_ptr<PrintViewManagerKestrune>(
                            new PrintViewManagerKestrune(contents)));
}

PrintViewManagerKestrune::PrintViewManagerKestrune(
    content::WebContents* contents)
    : content::WebContentsUserData<PrintViewManagerKestrune>(*contents) {}

PrintViewManagerKestrune::~PrintViewManagerKestrune() = default;

// static
void PrintViewManagerKestrune::BindPrintManagerHost(
    mojo::PendingAssociatedReceiver<printing::mojom::PrintManagerHost> receiver,
    content::RenderFrameHost* frame) {
  content::WebContents* contents =
      frame ? content::WebContents::FromRenderFrameHost(frame) : nullptr;
  PrintViewManagerKestrune* manager = FromWebContents(contents);
  if (!manager) return;
  // Taken before the receiver is moved, since the id is both the map key and what the receiver
  // keeps in place of the frame pointer.
  const content::GlobalRenderFrameHostId id = frame->GetGlobalId();
  // One receiver for each frame id. Binding again for the same frame destroys the earlier
  // FrameReceiver, which closes its end of the pipe.
  manager->receivers_[id] =
      std::make_unique<FrameReceiver>(manager, id, std::move(receiver));
}

void PrintViewManagerKestrune::PrintToPdf(
    content::RenderFrameHost* frame, const std::string& page_ranges,
    printing::mojom::PrintParamsPtr params, PdfCallback callback) {
  // Read now because `params` is moved into the request below, while the cookie is still needed
  // when the reply comes.
  const int32_t cookie = params->document_cookie;
  // Recorded before anything can fail, so that each ending, early or late, goes through
  // OnPdfJobDone and finds a cookie to remove.
  pdf_jobs_.push_back(cookie);
  // Bound to a weak pointer: if the manager is gone when the reply comes, OnPdfJobDone does not
  // run and neither does the caller's callback.
  auto done = base::BindOnce(&PrintViewManagerKestrune::OnPdfJobDone,
                             weak_factory_.GetWeakPtr(), cookie,
                             std::move(callback));
  // This failure is reported synchronously: the callback runs before PrintToPdf returns, with the
  // cookie already removed and an empty document.
  if (!frame || !frame->IsRenderFrameLive()) {
    std::move(done).Run(kPrintingFailed, {});
    return;
  }
  // One remote per job: its reply comes even when another job's does not.
  auto remote = std::make_unique<mojo::AssociatedRemote<printing::mojom::PrintRenderFrame>>();
  frame->GetRemoteAssociatedInterfaces()->GetInterface(remote.get());
  // Fetched before `remote` is moved into the reply callback, as the arguments of the call may be
  // evaluated before the pointer is read. Moving the unique_ptr leaves the remote itself in place,
  // so `proxy` stays valid.
  printing::mojom::PrintRenderFrame* proxy = remote->get();
  // The reply callback owns the remote. That keeps the pipe open after this function returns, and
  // lets it close once the reply has run.
  proxy->PrintToPdf(
      std::move(params), page_ranges,
      base::BindOnce(
          [](std::unique_ptr<mojo::AssociatedRemote<
                 printing::mojom::PrintRenderFrame>>,
             base::OnceCallback<void(int32_t, const std::vector<uint8_t>&)> done,
             int32_t result, const std::vector<uint8_t>& pdf,
             int32_t page_count) { std::move(done).Run(result, pdf); },
          std::move(remote), std::move(done)));
}

void PrintViewManagerKestrune::OnPdfJobDone(int32_t cookie,
                                            PdfCallback callback,
                                            int32_t result,
                                            const std::vector<uint8_t>& pdf) {
  // The cookie goes before the callback runs, so a callback that reads pending_pdf_jobs() no
  // longer sees its own job. Every equal entry is erased, so overlapping jobs need distinct
  // cookies: with 11 and 12 pending, ending 11 leaves 12.
  pdf_jobs_.erase(std::remove(pdf_jobs_.begin(), pdf_jobs_.end(), cookie),
                  pdf_jobs_.end());
  std::move(callback).Run(result, std::string(pdf.begin(), pdf.end()));
}

void PrintViewManagerKestrune::ScriptedPrint(content::RenderFrameHost* frame) {
  // Any pending PDF job of this page blocks the request, whichever frame the job or the script
  // belongs to.
  if (!pdf_jobs_.empty()) {
    LOG(ERROR) << "Scripted print is not supported";
    return;
  }
  // Mends a flood: a page calling window.print() in a loop would open a
  // dialog for each call. One at a time, as the page's script would wait
  // for a modal one.
  if (scripted_print_running_) return;
  if (!frame || !frame->IsRenderFrameLive()) return;
  // Set before PrintNow, which may drop its callback at once. The closure below would then have
  // cleared the flag already, and setting it afterwards would block later calls for good.
  scripted_print_running_ = true;
  // Runs when the job ends, or when it is dropped without ending.
  base::ScopedClosureRunner ended(base::BindOnce(
      [](base::WeakPtr<PrintViewManagerKestrune> manager) {
        // The dialog can outlive the page, so the manager may be gone when the closure runs.
        if (manager) manager->scripted_print_running_ = false;
      },
      weak_factory_.GetWeakPtr()));
  // The platform's own path for a page that prints: the print dialog.
  PrintNow(frame, false, base::Value::Dict(),
           base::BindOnce([](base::ScopedClosureRunner, bool,
                             const std::string&) {},
                          std::move(ended)));
}

void PrintViewManagerKestrune::PrintNow(content::RenderFrameHost* frame,
                                        bool silent,
                                        base::Value::Dict settings,
                                        PrintCallback callback) {
  // The callback is dropped unrun here. Anything bound into it is destroyed, which is how
  // ScriptedPrint gets its flag back.
  if (!frame || !frame->IsRenderFrameLive()) return;
  const content::GlobalRenderFrameHostId frame_id = frame->GetGlobalId();
  printing::mojom::PrintParamsPtr params = PrintParamsFromSettings(settings);
  // Counts down from -1: the first print job gets -1, the next -2. These cookies are not added to
  // pdf_jobs_, so a print job does not make ScriptedPrint refuse.
  params->document_cookie = next_print_cookie_--;
  // The renderer knows where focus and selection are.
  params->prefer_focused_frame = true;
  // Used by the silent route alone. The dialog route takes printer, copies and pages from the
  // user's choice, though the layout in `params` still comes from the settings.
  const std::map<std::string, std::string> options =
      JobOptionsFromSettings(settings);
  const std::string* device = settings.FindString("deviceName");
  const std::string printer = device ? *device : std::string();
  std::string title = params->title.value_or("");
  // The parameters carry a title only when header and footer are on. Otherwise, or when it is
  // empty, the job is named after the page; params->title is left as it was, so the printed header
  // does not change.
  if (title.empty()) {
    if (content::WebContents* contents = content::WebContents::FromRenderFrameHost(frame))
      title = base::UTF16ToUTF8(contents->GetTitle());
  }

  // Renders the pages and hands them to `send`.
  auto render = [](base::WeakPtr<PrintViewManagerKestrune> manager,
                   content::GlobalRenderFrameHostId frame_id,
                   printing::mojom::PrintParamsPtr params, std::string ranges,
                   base::OnceCallback<void(std::string pdf)> send,
                   PrintCallback callback) {
    // The dialog may have been open for a long time, so the frame is looked up again. If it or the
    // manager is gone, both callbacks are dropped unrun.
    content::RenderFrameHost* frame = content::RenderFrameHost::FromID(frame_id);
    if (!manager || !frame || !frame->IsRenderFrameLive()) return;
    auto remote = std::make_unique<
        mojo::AssociatedRemote<printing::mojom::PrintRenderFrame>>();
    frame->GetRemoteAssociatedInterfaces()->GetInterface(remote.get());
    printing::mojom::PrintRenderFrame* proxy = remote->get();
    proxy->PrintToPdf(
        std::move(params), ranges,
        base::BindOnce(
            [](std::unique_ptr<mojo::AssociatedRemote<
                   printing::mojom::PrintRenderFrame>>,
               base::OnceCallback<void(std::string)> send,
               PrintCallback callback, int32_t result,
               const std::vector<uint8_t>& pdf, int32_t page_count) {
              // An empty document counts as a failure even with result 0, so nothing empty reaches
              // a printer. Exactly one of `send` and `callback` runs for a reply.
              if (result != 0 || pdf.empty()) {
                std::move(callback).Run(false, "Print job failed");
                return;
              }
              std::move(send).Run(std::string(pdf.begin(), pdf.end()));
            },
            std::move(remote), std::move(send), std::move(callback)));
  };

  if (silent) {
    // The print service may block: the job goes from the thread pool.
    auto shared = std::make_shared<PrintCallback>(std::move(callback));
    // Receives the PDF from `render`. Printer, title and options are bound by value, since the
    // settings are gone by the time the pages are rendered.
    auto to_service = base::BindOnce(
        [](std::string printer, std::string title,
           std::map<std::string, std::string> options,
           std::shared_ptr<PrintCallback> callback, std::string pdf) {
          // The task runs on a pool thread, but its reply returns to the sequence that posted it,
          // so the caller's callback is not run on the pool.
          base::ThreadPool::PostTaskAndReplyWithResult(
              FROM_HERE, {base::MayBlock(), base::TaskPriority::USER_VISIBLE},
              base::BindOnce(
                  [](std::string printer, std::string title,
                     std::map<std::string, std::string> options,
                     std::string pdf) {
                    // Created inside the task, so the backend is used on the pool thread alone and
                    // its last error is read there, straight after the failed call.
                    scoped_refptr<printing::PrintBackend> backend =
                        printing::PrintBackend::CreateInstance("");
                    int job = 0;
                    const bool ok =
                        backend->PrintPdf(printer, title, pdf, options, &job) ==
                        printing::ResultCode::kSuccess;
                    if (!ok)
                      LOG(ERROR) << "Print job failed: " << backend->last_error();
                    return ok;
                  },
                  std::move(printer), std::move(title), std::move(options),
                  std::move(pdf)),
              base::BindOnce(
                  [](std::shared_ptr<PrintCallback> callback, bool ok) {
                    std::move(*callback).Run(ok, ok ? "" : "Print job failed");
                  },
                  callback));
        },
        printer, title, options, shared);
    // A OnceCallback can only be moved, yet two paths may end the job: a failed rendering, or the
    // print service's answer. Both hold the shared pointer, and as `render` takes just one of
    // them, the callback runs once.
    render(weak_factory_.GetWeakPtr(), frame_id, std::move(params),
           PageRangesFromSettings(settings), std::move(to_service),
           base::BindOnce(
               [](std::shared_ptr<PrintCallback> callback, bool ok,
                  const std::string& reason) {
                 std::move(*callback).Run(ok, reason);
               },
               shared));
    return;
  }

  const int copies = settings.FindInt("copies").value_or(1);
  // `params` waits inside the dialog's callback until the user answers; nothing is rendered before
  // that, so a cancelled dialog costs no rendering.
  ShowPrintDialog(
      title, copies,
      base::BindOnce(
          [](decltype(render) render,
             base::WeakPtr<PrintViewManagerKestrune> manager,
             content::GlobalRenderFrameHostId frame_id,
             printing::mojom::PrintParamsPtr params, std::string title,
             PrintCallback callback, PrintDialogChoice choice) {
            if (!choice.accepted) {
              std::move(callback).Run(false, "Print job canceled");
              return;
            }
            // Shared for the same reason as on the silent route: either the rendering fails or the
            // printer answers, and one of them must consume the callback.
            auto shared = std::make_shared<PrintCallback>(std::move(callback));
            auto send = base::BindOnce(
                [](PrintDialogChoice choice, std::string title,
                   std::shared_ptr<PrintCallback> callback, std::string pdf) {
                  SendToDialogPrinter(
                      choice, title, pdf,
                      base::BindOnce(
                          [](std::shared_ptr<PrintCallback> callback, bool ok) {
                            std::move(*callback).Run(
                                ok, ok ? "" : "Print job failed");
                          },
                          callback));
                },
                choice, title, shared);
            // The ranges typed in the dialog are used here, not the "pageRange" of the settings.
            render(manager, frame_id, std::move(params), choice.page_ranges,
                   std::move(send),
                   base::BindOnce(
                       [](std::shared_ptr<PrintCallback> callback, bool ok,
                          const std::string& reason) {
                         std::move(*callback).Run(ok, reason);
                       },
                       shared));
          },
          render, weak_factory_.GetWeakPtr(), frame_id, std::move(params),
          title, std::move(callback)));
}

bool ResolutionFromSettings(const base::Value::Dict& settings, int* horizontal,
                            int* vertical) {
  // Each direction defaults alone: 300 horizontally with no vertical value gives 300 x 72, which
  // counts as a choice.
  const int h = settings.FindInt("dpiHorizontal").value_or(kDefaultDpi);
  const int v = settings.FindInt("dpiVertical").value_or(kDefaultDpi);
  // Mends a loss of quality: 72 x 72 stands for no choice (it is what
  // every job gets without one), and sending it would have printers print,
  // and the document rasterize its images and effects, at 72 dpi.
  if (h <= 0 || v <= 0 || (h == kDefaultDpi && v == kDefaultDpi) ||
      h > 100000 || v > 100000) {
    *horizontal = *vertical = 0;
    return false;
  }
  *horizontal = h;
  *vertical = v;
  // Reached with both values between 1 and 100000 and at least one other than 72, so 72 x 144
  // passes while 72 x 72 does not.
  return true;
}

printing::mojom::PrintParamsPtr PrintParamsFromSettings(
    const base::Value::Dict& settings) {
  auto params = std::make_unique<printing::mojom::PrintParams>();
  // A4 unless the settings name a paper.
  params->paper_width = 210000 * kPixelsPerMicron;
  // At 96 pixels to the inch A4 comes to about 793.7 x 1122.5.
  params->paper_height = 297000 * kPixelsPerMicron;
  if (const base::Value::Dict* media = settings.FindDict("mediaSize")) {
    const std::optional<int> w = media->FindInt("width_microns");
    const std::optional<int> h = media->FindInt("height_microns");
    // Both sides must be present and positive. One bad value keeps A4 for both, so the sheet never
    // mixes two papers.
    if (w && h && *w > 0 && *h > 0) {
      params->paper_width = *w * kPixelsPerMicron;
      params->paper_height = *h * kPixelsPerMicron;
    }
  }
  // In the order top, right, bottom, left, which the indexes below rely on.
  double margins[4] = {kDefaultMargin, kDefaultMargin, kDefaultMargin,
                       kDefaultMargin};
  switch (settings.FindInt("marginsType").value_or(0)) {
    case 1:  // none
    case 2:  // the printable area: the whole sheet here
      std::fill(std::begin(margins), std::end(margins), 0);
      break;
    case 3:
      // Custom margins are taken as pixels without conversion. A side that is not named is 0, but
      // if the whole dictionary is missing the defaults stay.
      if (const base::Value::Dict* custom = settings.FindDict("marginsCustom")) {
        margins[0] = custom->FindInt("marginTop").value_or(0);
        margins[1] = custom->FindInt("marginRight").value_or(0);
        margins[2] = custom->FindInt("marginBottom").value_or(0);
        margins[3] = custom->FindInt("marginLeft").value_or(0);
      }
      break;
    default:
      break;
  }
  // Negative margins become 0: a right margin of -5 ends up as none.
  params->margin_top = std::max(0.0, margins[0]);
  params->margin_right = std::max(0.0, margins[1]);
  params->margin_bottom = std::max(0.0, margins[2]);
  params->margin_left = std::max(0.0, margins[3]);
  params->landscape = settings.FindBool("landscape").value_or(false);
  const int scale = settings.FindInt("scaleFactor").value_or(100);
  // A percentage turned into a factor and held between 0.1 and 2: 50 gives 0.5, 5 gives 0.1 and
  // 500 gives 2. Dividing by 100.0 keeps the fraction.
  params->scale = std::clamp(scale, 10, 200) / 100.0;
  params->print_backgrounds =
      settings.FindBool("shouldPrintBackgrounds").value_or(false);
  params->prefer_css_page_size = false;
  params->display_header_footer =
      settings.FindBool("headerFooterEnabled").value_or(false);
  // Title and address are filled in only here, and PrintNow relies on that when it falls back to
  // the page's title.
  if (params->display_header_footer) {
    const std::string* title = settings.FindString("title");
    const std::string* url = settings.FindString("url");
    // What the application gave: an empty one stays empty.
    params->title = title ? *title : "";
    params->url = url ? *url : "";
  }
  params->generate_tagged_pdf = false;
  params->pages_per_sheet = settings.FindInt("pagesPerSheet").value_or(1);
  // The return value is not needed: without a usable choice both fields are set to 0.
  ResolutionFromSettings(settings, &params->dpi_horizontal, &params->dpi_vertical);
  return params;
}

std::string PageRangesFromSettings(const base::Value::Dict& settings) {
  std::string text;
  if (const base::Value::List* ranges = settings.FindList("pageRange")) {
    for (const base::Value& range : *ranges) {
      const base::Value::Dict* dict = range.GetIfDict();
      if (!dict) continue;
      const std::optional<int> from = dict->FindInt("from");
      const std::optional<int> to = dict->FindInt("to");
      // An entry lacking either end is skipped whole, and the comma is added only after text
      // exists, so skipped entries leave no stray separators. The pairs 1 to 2 and 4 to 4 give
      // "1-2,4-4"; no usable entry gives an empty text.
      if (!from || !to) continue;
      if (!text.empty()) text += ',';
      text += std::to_string(*from) + "-" + std::to_string(*to);
    }
  }
  return text;
}

std::map<std::string, std::string> JobOptionsFromSettings(
    const base::Value::Dict& settings) {
  std::map<std::string, std::string> options;
  // At least one copy is asked for, so 0 or a negative count becomes "1".
  options["copies"] = std::to_string(std::max(1, settings.FindInt("copies").value_or(1)));
  switch (settings.FindInt("duplex").value_or(0)) {
    case 1:
      options["sides"] = "two-sided-long-edge";
      break;
    case 2:
      options["sides"] = "two-sided-short-edge";
      break;
    default:
      options["sides"] = "one-sided";
      break;
  }
  // Only an explicit 1 means monochrome; a missing or different value prints in colour.
  options["print-color-mode"] =
      settings.FindInt("color").value_or(2) == 1 ? "monochrome" : "color";
  int h = 0, v = 0;
  // Left out when no resolution was chosen, so the job names none. 300 and 600 give "300x600dpi".
  if (ResolutionFromSettings(settings, &h, &v))
    options["printer-resolution"] = std::to_string(h) + "x" + std::to_string(v) + "dpi";
  // Sent only when collating is turned off explicitly; otherwise the attribute is absent.
  if (!settings.FindBool("collate").value_or(true))
    options["multiple-document-handling"] = "separate-documents-uncollated-copies";
  return options;
}

}  // namespace kestrune
