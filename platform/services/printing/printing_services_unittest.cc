/*
 * Runs the compositor and the printing service over real mojo pipes in one thread, then reads
 * their output back with poppler, cairo and CUPS. Inputs are built in memory by MakePdf, so
 * positions and colours are known in advance and can be checked by number. Each request is
 * asynchronous: a test sends it, spins a RunLoop until the callback has copied the result into
 * locals, and only then looks at them. Refused input is tested next to the good cases.
 */
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/raster.h>
#include <poppler.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/functional/bind.h"
#include "base/run_loop.h"
#include "base/test_support/task_environment.h"
#include "gtest/gtest.h"
#include "mojo/public/cpp/bindings/remote.h"
#include "services/printing/print_compositor_impl.h"
#include "services/printing/printing_service_impl.h"

namespace printing {
namespace {

// Cairo's stream callback: the PDF arrives in chunks, appended in order to the vector passed as
// `closure`.
cairo_status_t Collect(void* closure, const unsigned char* data,
                       unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// A PDF of one page per text, each drawn at (x, y) points, with a black
// square at the top left corner of each page when `square` is set.
std::vector<uint8_t> MakePdf(const std::vector<std::string>& texts,
                             double width, double height, double x = 20,
                             double y = 40, bool square = false) {
  std::vector<uint8_t> out;
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(&Collect, &out, width, height);
  cairo_t* cr = cairo_create(surface);
  for (const std::string& text : texts) {
    if (square) {
      // Cairo's default source is opaque black and its origin is the top left, so no colour or
      // transform is set for the square.
      cairo_rectangle(cr, 0, 0, 36, 36);
      cairo_fill(cr);
    }
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                           CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, text.c_str());
    // Ends the page, so the next text starts on a fresh one.
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  // Writes the rest of the PDF through Collect. `out` is not a complete document before this.
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  return out;
}

// What the tests compare of a page; the sizes are in points.
struct Page {
  std::string text;
  double width = 0;
  double height = 0;
};

// The pages of a PDF as poppler reads them; empty when it is not one.
std::vector<Page> ReadPages(const std::vector<uint8_t>& pdf,
                            std::string* title = nullptr) {
  std::vector<Page> pages;
  GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
  PopplerDocument* document =
      poppler_document_new_from_bytes(bytes, nullptr, nullptr);
  // The document holds its own reference to the bytes, so this one can go whether or not parsing
  // succeeded.
  g_bytes_unref(bytes);
  if (!document)
    return pages;
  if (title) {
    gchar* t = poppler_document_get_title(document);
    *title = t ? t : "";
    g_free(t);
  }
  for (int i = 0; i < poppler_document_get_n_pages(document); ++i) {
    PopplerPage* page = poppler_document_get_page(document, i);
    Page p;
    // Poppler returns an allocated string, copied into `p` and freed here.
    gchar* text = poppler_page_get_text(page);
    p.text = text ? text : "";
    g_free(text);
    poppler_page_get_size(page, &p.width, &p.height);
    pages.push_back(p);
    g_object_unref(page);
  }
  g_object_unref(document);
  return pages;
}

// Where poppler finds `text` on a page: its box in points from the page's
// top left; nullopt when the page does not show it.
std::optional<PopplerRectangle> FindText(const std::vector<uint8_t>& pdf,
                                         int index, const char* text) {
  GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
  PopplerDocument* document =
      poppler_document_new_from_bytes(bytes, nullptr, nullptr);
  g_bytes_unref(bytes);
  if (!document)
    return std::nullopt;
  PopplerPage* page = poppler_document_get_page(document, index);
  double width = 0, height = 0;
  poppler_page_get_size(page, &width, &height);
  std::optional<PopplerRectangle> found;
  // Only the first match is reported; the others are just freed.
  GList* matches = poppler_page_find_text(page, text);
  if (matches) {
    // Found boxes count from the bottom left.
    auto* r = static_cast<PopplerRectangle*>(matches->data);
    // Flipping swaps the vertical edges: on a page 842 high, a box from 520 to 530 above the
    // bottom becomes 312 to 322 below the top. Afterwards y1 is the upper edge.
    found = PopplerRectangle{r->x1, height - r->y2, r->x2, height - r->y1};
  }
  // The list does not own its rectangles, so they are freed before the list itself.
  for (GList* m = matches; m; m = m->next)
    poppler_rectangle_free(static_cast<PopplerRectangle*>(m->data));
  g_list_free(matches);
  g_object_unref(page);
  g_object_unref(document);
  return found;
}

// Builds one piece for the compositor. `page` counts from zero, and the rectangle is in points
// from the page's top left.
mojom::SubframeContentPtr Piece(uint32_t page, double x, double y, double w,
                                double h, std::vector<uint8_t> pdf) {
  auto piece = std::make_unique<mojom::SubframeContent>();
  piece->page_index = page;
  piece->x = x;
  piece->y = y;
  piece->width = w;
  piece->height = h;
  piece->pdf = std::move(pdf);
  return piece;
}

// Gives each test its own task environment and a blocking wrapper around the asynchronous
// CompositeDocument.
class PrintingServicesTest : public testing::Test {
 protected:
  std::pair<mojom::CompositeStatus, std::vector<uint8_t>> Composite(
      mojo::Remote<mojom::PrintCompositor>& compositor,
      std::vector<uint8_t> pdf,
      std::vector<mojom::SubframeContentPtr> pieces) {
    // Starts as a failure with no bytes, so a value the callback did not write cannot pass for
    // success.
    std::pair<mojom::CompositeStatus, std::vector<uint8_t>> result{
        mojom::CompositeStatus::kCompositingFailure, {}};
    base::RunLoop loop;
    compositor->CompositeDocument(
        pdf, std::move(pieces),
        base::BindOnce(
            [](decltype(result)* out, base::OnceClosure done,
               mojom::CompositeStatus status,
               const std::vector<uint8_t>& document) {
              *out = {status, document};
              std::move(done).Run();
            },
            &result, loop.QuitClosure()));
    // Waits for the callback, which writes to `result` on this stack frame; returning earlier
    // would leave it a dangling pointer.
    loop.Run();
    return result;
  }

  // Run loops and mojo delivery need this, so it exists before a test body binds a pipe.
  base::test::SingleThreadTaskEnvironment task_environment_;
};

// Pieces land on their pages inside their rectangles; the rest of each
// page is the frame's own; the title is written.
TEST_F(PrintingServicesTest, CompositorPlacesPiecesOnTheirPages) {
  mojo::Remote<mojom::PrintCompositor> remote;
  PrintCompositorImpl compositor(remote.BindNewPipeAndPassReceiver());
  // Sent on the same pipe as the composite request, and so handled before it.
  remote->SetTitle("Composed");
  std::vector<mojom::SubframeContentPtr> pieces;
  // A 300x150 frame at (100, 300) on the second page, its content laid out
  // at 300 points wide.
  pieces.push_back(Piece(1, 100, 300, 300, 150,
                         MakePdf({"FRAMETEXT"}, 300, 150, 10, 20)));
  auto [status, document] = Composite(
      remote, MakePdf({"FIRSTPAGE", "SECONDPAGE"}, 595, 842), std::move(pieces));
  ASSERT_EQ(mojom::CompositeStatus::kSuccess, status);
  std::string title;
  std::vector<Page> pages = ReadPages(document, &title);
  ASSERT_EQ(2u, pages.size());
  EXPECT_EQ("Composed", title);
  EXPECT_EQ(595, pages[1].width);
  EXPECT_EQ(842, pages[1].height);
  EXPECT_NE(std::string::npos, pages[0].text.find("FIRSTPAGE"));
  // The piece must not leak onto the page it was not meant for.
  EXPECT_EQ(std::string::npos, pages[0].text.find("FRAMETEXT"));
  EXPECT_NE(std::string::npos, pages[1].text.find("SECONDPAGE"));
  // The frame's text sits 10 points in from its corner, its baseline 20
  // down.
  std::optional<PopplerRectangle> box = FindText(document, 1, "FRAMETEXT");
  ASSERT_TRUE(box.has_value());
  // The piece starts at x = 100 and its text 10 points in, hence 110. The baseline is at 300 + 20
  // = 320, so the box must lie between 300 and 325, which leaves room for descenders.
  EXPECT_NEAR(110, box->x1, 2);
  EXPECT_GT(box->y1, 300);
  EXPECT_LT(box->y2, 325);
  EXPECT_FALSE(FindText(document, 0, "FRAMETEXT").has_value());
}

// Bad input gets a status, never a document.
TEST_F(PrintingServicesTest, CompositorRefusesBadInput) {
  mojo::Remote<mojom::PrintCompositor> remote;
  PrintCompositorImpl compositor(remote.BindNewPipeAndPassReceiver());
  const std::vector<uint8_t> page = MakePdf({"PAGE"}, 200, 200);
  // Has the start of a PDF header but no body, so looking at the first bytes is not enough to
  // refuse it.
  const std::vector<uint8_t> junk = {'%', 'P', 'D', 'F', '-', '1', '.', '4', 'x'};
  // Each case spoils one thing in an otherwise valid request, so the status can be put down to
  // that. `page` has a single page, which makes index 1 the first one out of range.
  struct Case {
    const char* what;
    std::vector<uint8_t> pdf;
    uint32_t piece_page;
    double width;
    std::vector<uint8_t> piece_pdf;
    mojom::CompositeStatus status;
  } cases[] = {
      {"not a pdf", junk, 0, 10, page, mojom::CompositeStatus::kContentFormatError},
      {"empty", {}, 0, 10, page, mojom::CompositeStatus::kContentFormatError},
      {"piece past the last page", page, 1, 10, page,
       mojom::CompositeStatus::kHandleMapError},
      {"piece not a pdf", page, 0, 10, junk,
       mojom::CompositeStatus::kContentFormatError},
      {"piece with no width", page, 0, 0, page,
       mojom::CompositeStatus::kContentFormatError},
  };
  // The same compositor takes all the cases in turn, so a refusal must leave it able to answer the
  // next request.
  for (auto& c : cases) {
    std::vector<mojom::SubframeContentPtr> pieces;
    pieces.push_back(Piece(c.piece_page, 0, 0, c.width, 10, c.piece_pdf));
    auto [status, document] = Composite(remote, c.pdf, std::move(pieces));
    EXPECT_EQ(c.status, status) << c.what;
    EXPECT_TRUE(document.empty()) << c.what;
  }
}

// Flattening keeps pages, sizes and text, and draws an annotation meant
// for print into the page: the flattened page has none left, yet shows it.
TEST_F(PrintingServicesTest, FlattenerDrawsAnnotationsIntoPages) {
  mojo::Remote<mojom::PrintingService> service_remote;
  PrintingServiceImpl service(service_remote.BindNewPipeAndPassReceiver());
  mojo::Remote<mojom::PdfFlattener> flattener;
  // The bind request may still be unhandled when the flattener is first called; messages wait in
  // its pipe until then.
  service_remote->BindPdfFlattener(flattener.BindNewPipeAndPassReceiver());

  // A two-page document with a filled square annotation on the first page.
  const std::vector<uint8_t> source = MakePdf({"ONE", "TWO"}, 300, 400);
  GBytes* bytes = g_bytes_new(source.data(), source.size());
  PopplerDocument* document =
      poppler_document_new_from_bytes(bytes, nullptr, nullptr);
  g_bytes_unref(bytes);
  ASSERT_TRUE(document);
  PopplerPage* first = poppler_document_get_page(document, 0);
  PopplerRectangle rect = {200, 300, 280, 380};  // From the bottom left.
  PopplerAnnot* annot = poppler_annot_square_new(document, &rect);
  // Poppler's colour channels are 16 bits wide, so 65535 is full red.
  PopplerColor red = {65535, 0, 0};
  poppler_annot_set_color(annot, &red);
  poppler_annot_square_set_interior_color(POPPLER_ANNOT_SQUARE(annot), &red);
  // Without the print flag, rendering for print would leave the square out.
  poppler_annot_set_flags(annot, POPPLER_ANNOT_FLAG_PRINT);
  poppler_page_add_annot(first, annot);
  g_object_unref(annot);
  g_object_unref(first);
  char path[] = "/tmp/flatten-XXXXXX.pdf";
  // The 4 is the length of ".pdf", which tells mkstemps where the X's to replace end.
  int fd = mkstemps(path, 4);
  ASSERT_GE(fd, 0);
  // Only the unique name is needed, since poppler opens the file itself through its URI.
  close(fd);
  gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
  // Poppler saves to a URI, so the annotated document goes through a temporary file and is read
  // back into memory.
  ASSERT_TRUE(poppler_document_save(document, uri, nullptr));
  g_free(uri);
  g_object_unref(document);
  gchar* contents = nullptr;
  gsize length = 0;
  ASSERT_TRUE(g_file_get_contents(path, &contents, &length, nullptr));
  unlink(path);
  std::vector<uint8_t> annotated(contents, contents + length);
  g_free(contents);

  std::optional<std::vector<uint8_t>> flattened;
  uint32_t page_count = 0;
  base::RunLoop loop;
  flattener->FlattenPdf(
      annotated, base::BindOnce(
                     [](std::optional<std::vector<uint8_t>>* out,
                        uint32_t* count, base::OnceClosure done,
                        const std::optional<std::vector<uint8_t>>& pdf,
                        uint32_t pages) {
                       *out = pdf;
                       *count = pages;
                       std::move(done).Run();
                     },
                     &flattened, &page_count, loop.QuitClosure()));
  // The callback writes to `flattened` and `page_count`, so neither may be read until this
  // returns.
  loop.Run();
  ASSERT_TRUE(flattened.has_value());
  EXPECT_EQ(2u, page_count);
  std::vector<Page> pages = ReadPages(*flattened);
  ASSERT_EQ(2u, pages.size());
  EXPECT_NE(std::string::npos, pages[0].text.find("ONE"));
  EXPECT_NE(std::string::npos, pages[1].text.find("TWO"));
  EXPECT_EQ(300, pages[0].width);

  bytes = g_bytes_new(flattened->data(), flattened->size());
  document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
  g_bytes_unref(bytes);
  ASSERT_TRUE(document);
  first = poppler_document_get_page(document, 0);
  GList* annots = poppler_page_get_annot_mapping(first);
  // Shows that the square is no longer an annotation; the pixel check below then shows that it
  // became page content.
  EXPECT_EQ(0u, g_list_length(annots));
  poppler_page_free_annot_mapping(annots);
  // The square's middle, (240, 60) from the top left, is red.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 400);
  cairo_t* cr = cairo_create(image);
  // A new RGB24 surface is black, and the page does not paint its own paper, so white goes down
  // first.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  poppler_page_render(first, cr);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  // The row is reached in bytes through the stride, the column by indexing 32-bit pixels. On a
  // page 400 high the square spans 20 to 100 from the top, with its middle at 60.
  const uint32_t pixel = reinterpret_cast<const uint32_t*>(
      cairo_image_surface_get_data(image) +
      60 * cairo_image_surface_get_stride(image))[240];
  // RGB24 leaves the top byte unused, so it is masked off.
  EXPECT_EQ(0xff0000u, pixel & 0xffffff);
  cairo_surface_destroy(image);
  g_object_unref(first);
  g_object_unref(document);

  // Not a PDF: no document.
  base::RunLoop refused;
  // Sent on the pipe that has just served a good request; a refusal is an answer with no document
  // and a count of 0, not a closed pipe.
  flattener->FlattenPdf(
      {'n', 'o'}, base::BindOnce(
                      [](base::OnceClosure done,
                         const std::optional<std::vector<uint8_t>>& pdf,
                         uint32_t pages) {
                        EXPECT_FALSE(pdf.has_value());
                        EXPECT_EQ(0u, pages);
                        std::move(done).Run();
                      },
                      refused.QuitClosure()));
  refused.Run();
}

// A read position in a raster held elsewhere. The vector is not copied, so it must outlive the
// reader.
struct RasterIn {
  const std::vector<uint8_t>* bytes;
  size_t offset = 0;
};

// CUPS's read callback. With 10 bytes left and 16 asked for, it returns 10 and then 0, which marks
// the end of the data.
ssize_t ReadRaster(void* context, unsigned char* data, size_t length) {
  auto* in = static_cast<RasterIn*>(context);
  const size_t left = in->bytes->size() - in->offset;
  const size_t n = std::min(left, length);
  memcpy(data, in->bytes->data() + in->offset, n);
  in->offset += n;
  return static_cast<ssize_t>(n);
}

// PWG raster as CUPS reads it back: one page header per page at the asked
// resolution and colour space, and the pixels of what the page shows.
TEST_F(PrintingServicesTest, PwgRasterHoldsEachPageAtItsResolution) {
  mojo::Remote<mojom::PrintingService> service_remote;
  PrintingServiceImpl service(service_remote.BindNewPipeAndPassReceiver());
  mojo::Remote<mojom::PdfToPwgRasterConverter> converter;
  service_remote->BindPdfToPwgRasterConverter(
      converter.BindNewPipeAndPassReceiver());
  // 144 x 72 points: at 100 dpi, 200 x 100 pixels; a black 36-point square
  // (50 pixels) at the top left.
  const std::vector<uint8_t> pdf = MakePdf({"A", "B"}, 144, 72, 100, 60, true);

  // The last two cases fall on either side of the accepted range of 1 to 1200 dpi.
  struct Case {
    int dpi;
    bool color;
    bool ok;
  } cases[] = {{100, true, true}, {100, false, true}, {0, true, false},
               {5000, true, false}};
  for (const Case& c : cases) {
    // Made anew for each case because Convert takes ownership of it.
    auto settings = std::make_unique<mojom::PwgRasterSettings>();
    settings->dpi = c.dpi;
    settings->color = c.color;
    std::optional<std::vector<uint8_t>> raster;
    uint32_t page_count = 0;
    base::RunLoop loop;
    converter->Convert(
        pdf, std::move(settings),
        base::BindOnce(
            [](std::optional<std::vector<uint8_t>>* out, uint32_t* count,
               base::OnceClosure done,
               const std::optional<std::vector<uint8_t>>& bytes,
               uint32_t pages) {
              *out = bytes;
              *count = pages;
              std::move(done).Run();
            },
            &raster, &page_count, loop.QuitClosure()));
    loop.Run();
    if (!c.ok) {
      EXPECT_FALSE(raster.has_value()) << c.dpi;
      // A refused case has no bytes for CUPS to read.
      continue;
    }
    ASSERT_TRUE(raster.has_value()) << c.dpi;
    EXPECT_EQ(2u, page_count);
    ASSERT_GE(raster->size(), 4u);
    // PWG raster is big-endian, so its sync word has this byte order on any machine.
    EXPECT_EQ("RaS2", std::string(raster->begin(), raster->begin() + 4));

    RasterIn in{&*raster};
    cups_raster_t* reader = cupsRasterOpenIO(&ReadRaster, &in, CUPS_RASTER_READ);
    ASSERT_TRUE(reader);
    for (int page = 0; page < 2; ++page) {
      cups_page_header2_t header;
      ASSERT_TRUE(cupsRasterReadHeader2(reader, &header)) << page;
      EXPECT_EQ(200u, header.cupsWidth);
      EXPECT_EQ(100u, header.cupsHeight);
      EXPECT_EQ(100u, header.HWResolution[0]);
      // Three channels of 8 bits in colour, one in grey.
      EXPECT_EQ(c.color ? 24u : 8u, header.cupsBitsPerPixel);
      EXPECT_EQ(c.color ? CUPS_CSPACE_SRGB : CUPS_CSPACE_SW, header.cupsColorSpace);
      // 600 bytes for 200 pixels in colour, 200 in grey.
      std::vector<unsigned char> line(header.cupsBytesPerLine);
      // All lines are read though one is checked, because the next page's header follows the last
      // line of this one.
      for (unsigned y = 0; y < header.cupsHeight; ++y) {
        ASSERT_EQ(line.size(), cupsRasterReadPixels(reader, line.data(), line.size()));
        if (y == 25) {
          // Inside the square, then well right of it (white).
          EXPECT_EQ(0, line[25 * (c.color ? 3 : 1)]);
          // In colour the offset is 190 * 3 = 570, the red byte of pixel 190.
          EXPECT_EQ(255, line[190 * (c.color ? 3 : 1)]);
        }
      }
    }
    cupsRasterClose(reader);
  }
}

}  // namespace
}  // namespace printing
