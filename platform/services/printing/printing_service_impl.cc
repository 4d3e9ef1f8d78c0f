/*
 * Converts PDFs for printers, either into a flattened PDF or into PWG raster. Both conversions
 * parse the bytes with ReadPdf, walk the pages in order and gather the output in memory. The
 * callback runs once, with the result and its page count, or with nullopt and 0 on failure. In the
 * raster path one page that fails discards the pages already written, so a client does not receive
 * part of a document.
 */
#include "services/printing/printing_service_impl.h"

#include <cups/raster.h>
#include <string.h>

#include <cmath>
#include <utility>

#include "services/printing/pdf_documents.h"

namespace printing {

namespace {

// Not enough on its own to bound memory: an A0 page at this resolution is over 2 billion pixels,
// which the limit below refuses.
constexpr int kMaxDpi = 1200;
// A page rendered for a printer is one image in memory: at most this many
// pixels (an A0 sheet at 300 dpi is about 140 million).
constexpr double kMaxPagePixels = 200.0 * 1000 * 1000;

// CUPS calls this with the vector given to cupsRasterOpenIO as `context`. Returning less than
// `length` would count as a failed write.
ssize_t AppendRaster(void* context, unsigned char* data, size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  out->insert(out->end(), data, data + length);
  return static_cast<ssize_t>(length);
}

// One page as PWG raster lines, written through CUPS's raster writer.
bool WritePwgPage(cups_raster_t* raster, PopplerPage* page, int dpi,
                  bool color) {
  double width_pt = 0, height_pt = 0;
  poppler_page_get_size(page, &width_pt, &height_pt);
  // A point is 1/72 inch, so 595 points at 300 dpi give 2479.2, rounded up to 2480 pixels to keep
  // the partial one at the edge.
  const double scale = dpi / 72.0;
  const double width_px = std::ceil(width_pt * scale);
  const double height_px = std::ceil(height_pt * scale);
  // Written as a negation so that a NaN size fails too. The check is made on doubles because the
  // casts to int below would overflow on a huge page.
  if (!(width_px >= 1 && height_px >= 1) ||
      width_px * height_px > kMaxPagePixels)
    return false;
  const int width = static_cast<int>(width_px);
  const int height = static_cast<int>(height_px);

  cups_page_header2_t header;
  // CUPS takes media sizes in hundredths of a millimetre, 2540 to the inch: 595 points become
  // 20990.
  pwg_media_t* media = pwgMediaForSize(
      static_cast<int>(std::lround(width_pt * 2540 / 72)),
      static_cast<int>(std::lround(height_pt * 2540 / 72)));
  if (!cupsRasterInitPWGHeader(&header, media, color ? "srgb_8" : "sgray_8",
                               dpi, dpi, "one-sided", nullptr))
    return false;
  // The page's own size wins over the nearest named medium.
  header.cupsWidth = width;
  header.cupsHeight = height;
  // Has to follow the width set above, since `line` is sized from it: 2480 pixels take 7440 bytes
  // in colour and 2480 in grey.
  header.cupsBytesPerLine = width * (color ? 3 : 1);
  header.PageSize[0] = static_cast<unsigned>(std::lround(width_pt));
  header.PageSize[1] = static_cast<unsigned>(std::lround(height_pt));
  if (!cupsRasterWriteHeader2(raster, &header))
    return false;

  // The surface is owned here, so after this the loop ends through `ok` instead of returning past
  // the destroy.
  cairo_surface_t* surface =
      RenderPageImage(page, scale, width, height, /*for_printing=*/true);
  if (!surface)
    return false;

  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<unsigned char> line(header.cupsBytesPerLine);
  bool ok = true;
  for (int y = 0; y < height && ok; ++y) {
    // Rows are located by cairo's stride, which may be wider than the pixels need.
    const auto* row = reinterpret_cast<const uint32_t*>(pixels + y * stride);
    for (int x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      const unsigned char r = (p >> 16) & 0xff, g = (p >> 8) & 0xff,
                          b = p & 0xff;
      if (color) {
        line[x * 3] = r;
        line[x * 3 + 1] = g;
        line[x * 3 + 2] = b;
      } else {
        // The weights add up to 256, so white stays 255 after the shift, while pure red becomes
        // 53.
        line[x] = static_cast<unsigned char>((r * 54 + g * 183 + b * 19) >> 8);
      }
    }
    ok = cupsRasterWritePixels(raster, line.data(), line.size()) ==
         line.size();
  }
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace

PrintingServiceImpl::PrintingServiceImpl(
    mojo::PendingReceiver<mojom::PrintingService> receiver)
    : receiver_(this, std::move(receiver)) {}

PrintingServiceImpl::~PrintingServiceImpl() = default;

void PrintingServiceImpl::BindPdfFlattener(
    mojo::PendingReceiver<mojom::PdfFlattener> receiver) {
  flatteners_.Add(this, std::move(receiver));
}

void PrintingServiceImpl::BindPdfToPwgRasterConverter(
    mojo::PendingReceiver<mojom::PdfToPwgRasterConverter> receiver) {
  converters_.Add(this, std::move(receiver));
}

void PrintingServiceImpl::FlattenPdf(const std::vector<uint8_t>& pdf,
                                     FlattenPdfCallback callback) {
  ScopedPopplerDocument document = ReadPdf(pdf);
  if (!document) {
    std::move(callback).Run(std::nullopt, 0);
    return;
  }
  const int pages = poppler_document_get_n_pages(document.get());
  PdfWriter writer;
  // The new document does not inherit the title. Poppler returns null when there is none, and
  // otherwise a string the caller frees.
  if (gchar* title = poppler_document_get_title(document.get())) {
    writer.SetTitle(title);
    g_free(title);
  }
  for (int i = 0; i < pages; ++i) {
    PopplerPage* page = poppler_document_get_page(document.get(), i);
    // Read for each page, so a document of mixed page sizes keeps them.
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    // Drawing for printing draws the annotations and fields that are
    // meant to print into the page's own content.
    poppler_page_render_for_printing(page, writer.BeginPage(width, height));
    g_object_unref(page);
  }
  std::vector<uint8_t> out = writer.Finish();
  if (out.empty()) {
    std::move(callback).Run(std::nullopt, 0);
    return;
  }
  std::move(callback).Run(std::move(out), static_cast<uint32_t>(pages));
}

void PrintingServiceImpl::Convert(const std::vector<uint8_t>& pdf,
                                  mojom::PwgRasterSettingsPtr settings,
                                  ConvertCallback callback) {
  ScopedPopplerDocument document = ReadPdf(pdf);
  // `settings` is tested for null before its dpi is read.
  if (!document || !settings || settings->dpi < 1 || settings->dpi > kMaxDpi) {
    std::move(callback).Run(std::nullopt, 0);
    return;
  }
  // The raster writer keeps a pointer to this vector, so it must stay in place until
  // cupsRasterClose.
  std::vector<uint8_t> out;
  cups_raster_t* raster =
      cupsRasterOpenIO(&AppendRaster, &out, CUPS_RASTER_WRITE_PWG);
  if (!raster) {
    std::move(callback).Run(std::nullopt, 0);
    return;
  }
  const int pages = poppler_document_get_n_pages(document.get());
  bool ok = true;
  for (int i = 0; i < pages && ok; ++i) {
    PopplerPage* page = poppler_document_get_page(document.get(), i);
    ok = WritePwgPage(raster, page, settings->dpi, settings->color);
    g_object_unref(page);
  }
  // Closed on failure as well, and before `out` is moved away below.
  cupsRasterClose(raster);
  if (!ok) {
    std::move(callback).Run(std::nullopt, 0);
    return;
  }
  std::move(callback).Run(std::move(out), static_cast<uint32_t>(pages));
}

}  // namespace printing
