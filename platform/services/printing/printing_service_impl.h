/*
 * Declares one object that serves three interfaces. A client asks over the main pipe for a
 * flattener or a converter, and calls on the new pipe arrive at this same instance. The
 * conversions keep nothing in members, so requests share no document state.
 */
#ifndef SERVICES_PRINTING_PRINTING_SERVICE_IMPL_H_
#define SERVICES_PRINTING_PRINTING_SERVICE_IMPL_H_

#include <optional>
#include <vector>

#include "mojo/public/cpp/bindings/pending_receiver.h"
#include "mojo/public/cpp/bindings/receiver.h"
#include "mojo/public/cpp/bindings/receiver_set.h"
#include "services/printing/public/mojom/printing_service.mojom.h"

namespace printing {

// The printing service: PDF conversions for printers (flattening, PWG
// raster), each on pipes of its own; lives while its own pipe does.
class PrintingServiceImpl : public mojom::PrintingService,
                            public mojom::PdfFlattener,
                            public mojom::PdfToPwgRasterConverter {
 public:
  explicit PrintingServiceImpl(
      mojo::PendingReceiver<mojom::PrintingService> receiver);
  PrintingServiceImpl(const PrintingServiceImpl&) = delete;
  PrintingServiceImpl& operator=(const PrintingServiceImpl&) = delete;
  ~PrintingServiceImpl() override;

  // mojom::PrintingService:
  void BindPdfFlattener(
      mojo::PendingReceiver<mojom::PdfFlattener> receiver) override;
  void BindPdfToPwgRasterConverter(
      mojo::PendingReceiver<mojom::PdfToPwgRasterConverter> receiver) override;

  // mojom::PdfFlattener:
  void FlattenPdf(const std::vector<uint8_t>& pdf,
                  FlattenPdfCallback callback) override;

  // mojom::PdfToPwgRasterConverter:
  void Convert(const std::vector<uint8_t>& pdf,
               mojom::PwgRasterSettingsPtr settings,
               ConvertCallback callback) override;

 private:
  mojo::Receiver<mojom::PrintingService> receiver_;
  // Each set takes any number of pipes, all dispatching to this object. As members, the sets are
  // destroyed with it, which closes their pipes so that no call reaches a destroyed service.
  mojo::ReceiverSet<mojom::PdfFlattener> flatteners_;
  mojo::ReceiverSet<mojom::PdfToPwgRasterConverter> converters_;
};

}  // namespace printing

#endif  // SERVICES_PRINTING_PRINTING_SERVICE_IMPL_H_
