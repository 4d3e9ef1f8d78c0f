/*
 * Reads PDFs with poppler, draws their pages to images, and writes new PDFs through cairo. A
 * writer hands out one cairo context for all its pages: BeginPage() closes the page before it, and
 * Finish() closes the last one and returns the bytes that Write() has gathered.
 */
#include "services/printing/pdf_documents.h"

#include <cairo-pdf.h>

namespace printing {

void PopplerDocumentDeleter::operator()(PopplerDocument* document) const {
  g_object_unref(document);
}

ScopedPopplerDocument ReadPdf(const std::vector<uint8_t>& bytes) {
  if (bytes.empty())
    return nullptr;
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  GError* error = nullptr;
  PopplerDocument* document =
      poppler_document_new_from_bytes(data, nullptr, &error);
  g_bytes_unref(data);
  if (error)
    g_error_free(error);
  ScopedPopplerDocument result(document);
  // A document without pages counts as unreadable, so callers can take page 0 of any result
  // without asking.
  if (result && poppler_document_get_n_pages(document) <= 0)
    result.reset();
  return result;
}

cairo_surface_t* RenderPageImage(PopplerPage* page, double scale, int width,
                                 int height, bool for_printing) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_t* cr = cairo_create(surface);
  // A new image starts out black and a page paints only its own marks, so the white comes first.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, scale, scale);
  if (for_printing)
    poppler_page_render_for_printing(page, cr);
  else
    poppler_page_render(page, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  return surface;
}

PdfWriter::PdfWriter() {
  // The first page's size is set when it begins.
  surface_ = cairo_pdf_surface_create_for_stream(&PdfWriter::Write, this, 1, 1);
  cr_ = cairo_create(surface_);
}

PdfWriter::~PdfWriter() {
  if (cr_)
    cairo_destroy(cr_);
  if (surface_)
    cairo_surface_destroy(surface_);
}

cairo_t* PdfWriter::BeginPage(double width, double height) {
  if (started_page_)
    cairo_show_page(cr_);
  started_page_ = true;
  // The size applies to the current page, so it is set after the old page is shown and before
  // anything is drawn.
  cairo_pdf_surface_set_size(surface_, width, height);
  return cr_;
}

void PdfWriter::SetTitle(const std::string& title) {
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE,
                                 title.c_str());
}

std::vector<uint8_t> PdfWriter::Finish() {
  if (started_page_)
    cairo_show_page(cr_);
  // The context's status is read while it still exists. Finishing the surface sends the rest of
  // the file to Write(), so out_ is complete only after that; both pointers end up null and the
  // destructor skips them.
  const bool ok = cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_finish(surface_);
  const bool finished = cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (!ok || !finished)
    return {};
  return std::move(out_);
}

// static
cairo_status_t PdfWriter::Write(void* closure, const unsigned char* data,
                                unsigned int length) {
  auto* self = static_cast<PdfWriter*>(closure);
  self->out_.insert(self->out_.end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace printing
