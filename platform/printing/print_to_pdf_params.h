#ifndef PRINTING_PRINT_TO_PDF_PARAMS_H_
#define PRINTING_PRINT_TO_PDF_PARAMS_H_

#include <optional>
#include <string>

namespace print_to_pdf {

// A page of printToPDF, lengths in inches.
struct PageParams {
  bool landscape = false;
  bool display_header_footer = false;
  bool print_background = false;
  double scale = 1;
  double paper_width = 8.5;
  double paper_height = 11;
  double margin_top = 0.4;
  double margin_bottom = 0.4;
  double margin_left = 0.4;
  double margin_right = 0.4;
  std::string header_template;
  std::string footer_template;
  bool prefer_css_page_size = false;
  bool generate_tagged_pdf = false;
};

// Checks the options of a printToPDF request (absent ones take the
// defaults above) and gives the page; on refusal, `error` says why.
std::optional<PageParams> GetPrintPagesParams(
    std::optional<bool> landscape, std::optional<bool> display_header_footer,
    std::optional<bool> print_background, std::optional<double> scale,
    std::optional<double> paper_width, std::optional<double> paper_height,
    std::optional<double> margin_top, std::optional<double> margin_bottom,
    std::optional<double> margin_left, std::optional<double> margin_right,
    const std::string& header_template, const std::string& footer_template,
    std::optional<bool> prefer_css_page_size,
    std::optional<bool> generate_tagged_pdf, std::string* error);

// The text of a PDF print result code (0 is success).
std::string PdfPrintResultToString(int result);

}  // namespace print_to_pdf

#endif  // PRINTING_PRINT_TO_PDF_PARAMS_H_
