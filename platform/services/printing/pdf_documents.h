#ifndef SERVICES_PRINTING_PDF_DOCUMENTS_H_
#define SERVICES_PRINTING_PDF_DOCUMENTS_H_

#include <cairo.h>
#include <poppler.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace printing {

struct PopplerDocumentDeleter {
  void operator()(PopplerDocument* document) const;
};
using ScopedPopplerDocument =
    std::unique_ptr<PopplerDocument, PopplerDocumentDeleter>;

// A document read from bytes the service was handed; null when they are not
// a PDF poppler can read (or one with no pages).
ScopedPopplerDocument ReadPdf(const std::vector<uint8_t>& bytes);

// `page` drawn on white into a new RGB24 image of `width` x `height`
// pixels at `scale` pixels per point (for print: with the annotations meant
// for paper); null when cairo cannot make the image.
cairo_surface_t* RenderPageImage(PopplerPage* page, double scale, int width,
                                 int height, bool for_printing);

// A cairo PDF surface whose output collects in memory.
class PdfWriter {
 public:
  PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;
  ~PdfWriter();

  // Begins a page of the given size in points; the returned context draws
  // on it until the next page or Finish().
  cairo_t* BeginPage(double width, double height);
  void SetTitle(const std::string& title);
  // The document written; empty when cairo failed.
  std::vector<uint8_t> Finish();

 private:
  static cairo_status_t Write(void* closure, const unsigned char* data,
                              unsigned int length);

  std::vector<uint8_t> out_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  bool started_page_ = false;
};

}  // namespace printing

#endif  // SERVICES_PRINTING_PDF_DOCUMENTS_H_
