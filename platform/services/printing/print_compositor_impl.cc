/*
 * Builds one PDF for print from a main document and the subframes' documents, each drawn into its
 * rectangle on a given page. All input is checked before writing starts, and the callback runs
 * once on every path, with bytes only on success. The title set earlier goes into the output.
 */
#include "services/printing/print_compositor_impl.h"

#include <cmath>
#include <utility>

#include "services/printing/pdf_documents.h"

namespace printing {

namespace {

// The finite checks are needed because an infinite width passes the test against zero; x and y may
// be negative.
bool IsUsableRect(const mojom::SubframeContent& piece) {
  return std::isfinite(piece.x) && std::isfinite(piece.y) &&
         std::isfinite(piece.width) && std::isfinite(piece.height) &&
         piece.width > 0 && piece.height > 0;
}

}  // namespace

PrintCompositorImpl::PrintCompositorImpl(
    mojo::PendingReceiver<mojom::PrintCompositor> receiver)
    : receiver_(this, std::move(receiver)) {}

PrintCompositorImpl::~PrintCompositorImpl() = default;

void PrintCompositorImpl::SetTitle(const std::string& title) {
  title_ = title;
}

void PrintCompositorImpl::CompositeDocument(
    const std::vector<uint8_t>& pdf,
    std::vector<mojom::SubframeContentPtr> subframes,
    CompositeDocumentCallback callback) {
  ScopedPopplerDocument document = ReadPdf(pdf);
  if (!document) {
    std::move(callback).Run(mojom::CompositeStatus::kContentFormatError, {});
    return;
  }
  const int pages = poppler_document_get_n_pages(document.get());
  std::vector<ScopedPopplerDocument> contents;
  for (const auto& piece : subframes) {
    // Page indexes count from zero: with 3 pages, 2 is the last accepted.
    if (!piece || piece->page_index >= static_cast<uint32_t>(pages)) {
      std::move(callback).Run(mojom::CompositeStatus::kHandleMapError, {});
      return;
    }
    // Kept in step with subframes, so contents[p] is the document for subframes[p] below.
    contents.push_back(ReadPdf(piece->pdf));
    if (!contents.back() || !IsUsableRect(*piece)) {
      std::move(callback).Run(mojom::CompositeStatus::kContentFormatError, {});
      return;
    }
  }

  PdfWriter writer;
  if (!title_.empty())
    writer.SetTitle(title_);
  for (int i = 0; i < pages; ++i) {
    PopplerPage* page = poppler_document_get_page(document.get(), i);
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    cairo_t* cr = writer.BeginPage(width, height);
    poppler_page_render_for_printing(page, cr);
    g_object_unref(page);
    for (size_t p = 0; p < subframes.size(); ++p) {
      const mojom::SubframeContent& piece = *subframes[p];
      if (piece.page_index != static_cast<uint32_t>(i))
        continue;
      PopplerPage* content = poppler_document_get_page(contents[p].get(), 0);
      double content_width = 0, content_height = 0;
      poppler_page_get_size(content, &content_width, &content_height);
      cairo_save(cr);
      // The clip is set in page points, before the move and scale, and cairo_restore() lifts it
      // again for the next piece.
      cairo_rectangle(cr, piece.x, piece.y, piece.width, piece.height);
      cairo_clip(cr);
      cairo_translate(cr, piece.x, piece.y);
      if (content_width > 0 && content_height > 0) {
        // Scaled to the rectangle's width, as a frame's content is laid out
        // to its width; what runs below is clipped.
        const double scale = piece.width / content_width;
        // A rectangle 300 wide and 200 high with content 600 by 800 gives 0.5: the content becomes
        // 300 by 400 and the lower 200 are cut off.
        cairo_scale(cr, scale, scale);
      }
      poppler_page_render_for_printing(content, cr);
      cairo_restore(cr);
      g_object_unref(content);
    }
  }
  std::vector<uint8_t> out = writer.Finish();
  if (out.empty()) {
    std::move(callback).Run(mojom::CompositeStatus::kCompositingFailure, {});
    return;
  }
  std::move(callback).Run(mojom::CompositeStatus::kSuccess, std::move(out));
}

}  // namespace printing
