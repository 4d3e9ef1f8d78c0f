#ifndef BLINK_RENDERER_CORE_LAYOUT_PRINT_LAYOUT_H_
#define BLINK_RENDERER_CORE_LAYOUT_PRINT_LAYOUT_H_

#include <optional>
#include <string>
#include <vector>

namespace blink {

class LayoutDocument;

// How a document is printed. Lengths in CSS pixels (96 to the inch).
struct PrintSettings {
  // The paper as it is fed (portrait); `landscape` turns it.
  double paper_width = 816;
  double paper_height = 1056;
  double margin_top = 38.4;
  double margin_right = 38.4;
  double margin_bottom = 38.4;
  double margin_left = 38.4;
  bool landscape = false;
  // The content's size on paper (1: as on screen).
  double scale = 1;
  bool print_backgrounds = false;
  // An @page size of the document wins over the paper above.
  bool prefer_css_page_size = false;
  bool display_header_footer = false;
  // Markup drawn in the top and bottom margins of every page; elements of
  // the classes date, title, url, pageNumber and totalPages show those.
  // Empty: the default header (date and title) or footer (URL and page
  // numbers).
  std::string header_template;
  std::string footer_template;
  // None: the document's own (see PrintFrameToPdf), else none at all.
  std::optional<std::string> title;
  std::optional<std::string> url;
  // Empty: today's date.
  std::string date;
  // "1-3, 5" (pages counted from 1); empty: every page.
  std::string page_ranges;
  // A tagged PDF: the structure of the document (headings, paragraphs,
  // lists, tables, figures with their alternative texts), and its
  // headings as the outline.
  bool tagged = false;
  // Pages printed on one sheet, in rows, each scaled to its cell: 2 and
  // 6 on the sheet turned (as 2 x 1 and 3 x 2), 4, 9 and 16 as squares.
  // Other counts print one page a sheet.
  int pages_per_sheet = 1;
  // The resolution what cannot stay vector (some effects) is rasterized
  // at; 0: the PDF surface's own.
  int dpi_horizontal = 0;
  int dpi_vertical = 0;
};

enum class PrintResult {
  kSuccess = 0,
  kPrintingFailed = 1,
  kPageRangeSyntaxError = 4,
  kPageRangeInvalid = 5,
  kPageCountExceeded = 6,
  kAlreadyPrinting = 7,
};

// One page: the band of the document it shows, in document coordinates
// of the print layout.
struct PrintedPage {
  int top = 0;
  int bottom = 0;
};

struct PrintOutput {
  PrintResult result = PrintResult::kPrintingFailed;
  std::string pdf;
  // Pages of the whole document, and of those printed.
  int document_pages = 0;
  int printed_pages = 0;
};

// The pages (0-based, in the order given) that `ranges` names of a
// document of `page_count` pages: "1-3, 5", "-2" (from the first), "4-"
// (to the last). A range ending past the last page ends there; one that
// starts past it is kPageCountExceeded.
PrintResult ParsePageRanges(const std::string& ranges, int page_count,
                            std::vector<int>* pages);

// What the @page rules (without page selectors) of `sheets` say.
struct CssPageRule {
  std::optional<double> width;
  std::optional<double> height;
  // "size: landscape|portrait" without lengths.
  std::optional<bool> landscape;
  std::optional<double> margin_top, margin_right, margin_bottom, margin_left;
};
CssPageRule ReadPageRules(const std::vector<std::string>& sheets);

// Page bands of a document laid out at the page's width: a page ends at
// a forced break (break-before/after: page, page-break-*: always), and
// otherwise above a line, image or box (break-inside: avoid) it would cut.
std::vector<PrintedPage> Paginate(LayoutDocument& layout, int page_height);

// Lays `layout` out for print media at the page size of `settings`, pages
// it and renders the chosen pages as PDF (vector text and shapes). The
// document is laid out for the screen again afterwards. `sheets` are its
// style sheets' texts (for @page).
PrintOutput PrintToPdf(LayoutDocument& layout,
                       const std::vector<std::string>& sheets,
                       const PrintSettings& settings);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_LAYOUT_PRINT_LAYOUT_H_
