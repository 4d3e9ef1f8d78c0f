#ifndef SHELL_RENDERER_PRINTING_PRINT_RENDER_FRAME_HELPER_H_
#define SHELL_RENDERER_PRINTING_PRINT_RENDER_FRAME_HELPER_H_

#include <string>

#include "base/memory/weak_ptr.h"
#include "blink/public/common/associated_interfaces/associated_interface_registry.h"
#include "components/printing/common/print.mojom.h"
#include "content/public/renderer/render_frame_observer.h"
#include "mojo/public/cpp/bindings/associated_receiver.h"
#include "mojo/public/cpp/bindings/pending_associated_receiver.h"

namespace blink {
class LocalFrame;
}

namespace kestrune {

// The printing of one frame: renders its document as PDF when the browser
// asks, and takes the page's window.print() to the browser's print
// manager. Made for every frame; owned by it.
class PrintRenderFrameHelper : public content::RenderFrameObserver,
                               public printing::mojom::PrintRenderFrame {
 public:
  explicit PrintRenderFrameHelper(content::RenderFrame* render_frame);
  PrintRenderFrameHelper(const PrintRenderFrameHelper&) = delete;
  PrintRenderFrameHelper& operator=(const PrintRenderFrameHelper&) = delete;

  // printing::mojom::PrintRenderFrame:
  void PrintToPdf(printing::mojom::PrintParamsPtr params,
                  const std::string& page_ranges,
                  PrintToPdfCallback callback) override;

  // content::RenderFrameObserver:
  bool OnAssociatedInterfaceRequestForFrame(
      const std::string& interface_name,
      mojo::ScopedInterfaceEndpointHandle* handle) override;
  void DidCreateDocumentElement() override;
  void OnDestruct() override;

 private:
  ~PrintRenderFrameHelper() override;
  void Bind(
      mojo::PendingAssociatedReceiver<printing::mojom::PrintRenderFrame> receiver);
  void ScriptedPrint();

  // The engine's frame whose window.print() comes here (by address).
  const blink::LocalFrame* handled_frame_ = nullptr;
  blink::AssociatedInterfaceRegistry registry_;
  mojo::AssociatedReceiver<printing::mojom::PrintRenderFrame> receiver_{this};
  base::WeakPtrFactory<PrintRenderFrameHelper> weak_factory_{this};
};

}  // namespace kestrune

#endif  // SHELL_RENDERER_PRINTING_PRINT_RENDER_FRAME_HELPER_H_
