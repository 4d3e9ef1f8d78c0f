#ifndef SERVICES_PRINTING_PRINT_COMPOSITOR_IMPL_H_
#define SERVICES_PRINTING_PRINT_COMPOSITOR_IMPL_H_

#include <string>
#include <vector>

#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "services/printing/public/mojom/print_compositor.mojom.h"

namespace printing {

// Puts a printed document together from a frame's PDF and the pieces
// printed apart from it (with poppler and cairo); lives while its pipe does.
class PrintCompositorImpl : public mojom::PrintCompositor {
 public:
  explicit PrintCompositorImpl(
      mojo::PendingReceiver<mojom::PrintCompositor> receiver);
  PrintCompositorImpl(const PrintCompositorImpl&) = delete;
  PrintCompositorImpl& operator=(const PrintCompositorImpl&) = delete;
  ~PrintCompositorImpl() override;

  // mojom::PrintCompositor:
  void SetTitle(const std::string& title) override;
  void CompositeDocument(const std::vector<uint8_t>& pdf,
                         std::vector<mojom::SubframeContentPtr> subframes,
                         CompositeDocumentCallback callback) override;

 private:
  mojo::Receiver<mojom::PrintCompositor> receiver_;
  std::string title_;
};

}  // namespace printing

#endif  // SERVICES_PRINTING_PRINT_COMPOSITOR_IMPL_H_
