/*
 * Connects one frame's printing with the browser process in both directions. Browser requests for
 * the print interface go through registry_ to Bind, after which PrintToPdf renders the document
 * and replies with the bytes. The other way round, a handler installed on the engine's frame turns
 * the page's own print call into a message to the browser. The object frees itself in OnDestruct,
 * after taking that handler off.
 */
#include "shell/renderer/printing/print_render_frame_helper.h"

#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "blink/public/common/associated_interfaces/associated_interface_provider.h"
#include "blink/public/web/web_local_frame.h"
#include "blink/renderer/core/dom/document.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/editing/dom_selection.h"
#include "blink/renderer/core/frame/local_frame.h"
#include "blink/renderer/core/layout/print_frame.h"
#include "content/public/renderer/render_frame.h"
#include "mojo/public/cpp/bindings/associated_remote.h"

namespace kestrune {

PrintRenderFrameHelper::PrintRenderFrameHelper(
    content::RenderFrame* render_frame)
    : content::RenderFrameObserver(render_frame) {
  // The unretained pointer cannot outlast the helper, because registry_, which holds the callback,
  // is its member.
  registry_.AddInterface<printing::mojom::PrintRenderFrame>(base::BindRepeating(
      &PrintRenderFrameHelper::Bind, base::Unretained(this)));
}

PrintRenderFrameHelper::~PrintRenderFrameHelper() = default;

bool PrintRenderFrameHelper::OnAssociatedInterfaceRequestForFrame(
    const std::string& interface_name,
    mojo::ScopedInterfaceEndpointHandle* handle) {
  return registry_.TryBindInterface(interface_name, handle);
}

void PrintRenderFrameHelper::Bind(
    mojo::PendingAssociatedReceiver<printing::mojom::PrintRenderFrame> receiver) {
  // Binding a receiver that is already bound fails a check, so a newer request first drops the
  // older connection.
  receiver_.reset();
  receiver_.Bind(std::move(receiver));
}

void PrintRenderFrameHelper::DidCreateDocumentElement() {
  blink::WebLocalFrame* web_frame = render_frame()->GetWebFrame();
  if (!web_frame || !web_frame->GetFrame()) return;
  handled_frame_ = web_frame->GetFrame();
  // The handler holds only a weak pointer, so a print call that comes after the helper is gone
  // does nothing.
  blink::SetScriptedPrintHandler(
      *web_frame->GetFrame(), [helper = weak_factory_.GetWeakPtr()] {
        if (helper) helper->ScriptedPrint();
      });
}

void PrintRenderFrameHelper::ScriptedPrint() {
  mojo::AssociatedRemote<printing::mojom::PrintManagerHost> host;
  render_frame()->GetRemoteAssociatedInterfaces()->GetInterface(&host);
  host->ScriptedPrint();
}

namespace {

// The frame below `frame` that focus is in (the innermost whose document
// has a focused element), when it has a text selection; else `frame`.
blink::LocalFrame* FocusedFrameIn(blink::LocalFrame* frame, int depth) {
  if (depth > 64) return nullptr;
  for (blink::LocalFrame* child : frame->Children()) {
    // Descendants are tried before the child itself, so the innermost frame wins: with a focused
    // element in both A and its child B, B is returned before A is tested.
    if (blink::LocalFrame* inner = FocusedFrameIn(child, depth + 1)) return inner;
    blink::Document* document = child->GetDocument();
    if (document && document->FocusedElement()) return child;
  }
  return nullptr;
}

blink::LocalFrame* FocusedFrameWithSelection(blink::LocalFrame* frame) {
  blink::LocalFrame* focused = FocusedFrameIn(frame, 0);
  if (!focused) return frame;
  blink::Document* document = focused->GetDocument();
  blink::DOMSelection* selection = document ? document->GetSelection() : nullptr;
  // A bare caret is a collapsed selection and counts as none. The fallback is the frame passed in,
  // not one lying between it and the focused frame.
  if (!selection || !selection->range() || selection->isCollapsed()) return frame;
  return focused;
}

}  // namespace

void PrintRenderFrameHelper::PrintToPdf(printing::mojom::PrintParamsPtr params,
                                        const std::string& page_ranges,
                                        PrintToPdfCallback callback) {
  blink::WebLocalFrame* web_frame = render_frame()->GetWebFrame();
  if (!web_frame || !web_frame->GetFrame() || !params) {
    // The reply has to be sent on this path too, or the caller would get no answer; it carries no
    // bytes and zero pages.
    std::move(callback).Run(
        static_cast<int32_t>(blink::PrintResult::kPrintingFailed), {}, 0);
    return;
  }
  blink::PrintSettings settings;
  settings.paper_width = params->paper_width;
  settings.paper_height = params->paper_height;
  settings.margin_top = params->margin_top;
  settings.margin_right = params->margin_right;
  settings.margin_bottom = params->margin_bottom;
  settings.margin_left = params->margin_left;
  settings.landscape = params->landscape;
  settings.scale = params->scale;
  settings.print_backgrounds = params->print_backgrounds;
  settings.prefer_css_page_size = params->prefer_css_page_size;
  settings.display_header_footer = params->display_header_footer;
  settings.header_template = params->header_template;
  settings.footer_template = params->footer_template;
  settings.title = params->title;
  settings.url = params->url;
  settings.tagged = params->generate_tagged_pdf;
  settings.pages_per_sheet = params->pages_per_sheet;
  settings.dpi_horizontal = params->dpi_horizontal;
  settings.dpi_vertical = params->dpi_vertical;
  settings.page_ranges = page_ranges;
  blink::LocalFrame* frame = web_frame->GetFrame();
  if (params->prefer_focused_frame) frame = FocusedFrameWithSelection(frame);
  // Rendering finishes before this call returns, so the reply goes out from the same method. The
  // result code is passed on unexamined, with whatever bytes came with it.
  blink::PrintOutput output = blink::PrintFrameToPdf(*frame, std::move(settings));
  std::vector<uint8_t> pdf(output.pdf.begin(), output.pdf.end());
  std::move(callback).Run(static_cast<int32_t>(output.result), std::move(pdf),
                          output.printed_pages);
}

void PrintRenderFrameHelper::OnDestruct() {
  // The frame is going: it is not asked for anything now.
  if (handled_frame_) blink::ClearScriptedPrintHandler(handled_frame_);
  // The destructor is private and the helper is made with a bare new, so it has to free itself. No
  // member may be used after this.
  delete this;
}

}  // namespace kestrune
