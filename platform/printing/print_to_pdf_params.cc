/*
 * Turns the optional settings of a print request into a checked PageParams, and print result codes
 * into text. Settings are filled in and checked in order, and the first bad one ends the work with
 * a message and no page. The test for an empty content area comes last because it needs the paper
 * size and all four margins to be valid.
 */
#include "printing/print_to_pdf_params.h"

#include <cmath>

namespace print_to_pdf {

std::optional<PageParams> GetPrintPagesParams(
    std::optional<bool> landscape, std::optional<bool> display_header_footer,
    std::optional<bool> print_background, std::optional<double> scale,
    std::optional<double> paper_width, std::optional<double> paper_height,
    std::optional<double> margin_top, std::optional<double> margin_bottom,
    std::optional<double> margin_left, std::optional<double> margin_right,
    const std::string& header_template, const std::string& footer_template,
    std::optional<bool> prefer_css_page_size,
    std::optional<bool> generate_tagged_pdf, std::string* error) {
  // `error` is written on refusal alone, and without a null check, so callers must pass a valid
  // pointer.
  PageParams page;
  page.landscape = landscape.value_or(false);
  page.display_header_footer = display_header_footer.value_or(false);
  page.print_background = print_background.value_or(false);
  page.prefer_css_page_size = prefer_css_page_size.value_or(false);
  page.generate_tagged_pdf = generate_tagged_pdf.value_or(false);
  page.header_template = header_template;
  page.footer_template = footer_template;
  // Both limits are allowed: 0.1 and 2 pass, 2.01 is refused.
  page.scale = scale.value_or(1);
  // NaN fails every comparison: each check is written so that it refuses.
  if (!(page.scale >= 0.1 && page.scale <= 2)) {
    *error = "scale is outside of [0.1 - 2] range";
    return std::nullopt;
  }
  page.paper_width = paper_width.value_or(8.5);
  // Infinity is greater than 0, so it needs the separate finite test; it gets the same message.
  if (!(page.paper_width > 0) || !std::isfinite(page.paper_width)) {
    *error = "paper width is zero or negative";
    return std::nullopt;
  }
  page.paper_height = paper_height.value_or(11);
  if (!(page.paper_height > 0) || !std::isfinite(page.paper_height)) {
    *error = "paper height is zero or negative";
    return std::nullopt;
  }
  // Each row ties an optional input to its field in `page`, so the four margins share one check.
  // The pointers refer to the local `page`, which must stay in place until the loop ends.
  const struct {
    std::optional<double> given;
    double* out;
    const char* name;
  } kMargins[] = {
      {margin_top, &page.margin_top, "top"},
      {margin_bottom, &page.margin_bottom, "bottom"},
      {margin_left, &page.margin_left, "left"},
      {margin_right, &page.margin_right, "right"},
  };
  for (const auto& m : kMargins) {
    *m.out = m.given.value_or(0.4);
    // Unlike a paper side, a margin may be zero.
    if (!(*m.out >= 0) || !std::isfinite(*m.out)) {
      *error = std::string(m.name) + " margin is negative";
      return std::nullopt;
    }
  }
  // Equality is refused too: side margins of 4.25 and 4.25 on paper 8.5 wide leave a width of 0.
  if (page.margin_top + page.margin_bottom >= page.paper_height ||
      page.margin_left + page.margin_right >= page.paper_width) {
    *error = "invalid print parameters: content area is empty";
    return std::nullopt;
  }
  return page;
}

std::string PdfPrintResultToString(int result) {
  switch (result) {
    case 0:
      return "";
    case 2:
      return "Invalid shared memory region";
    case 3:
      return "Invalid shared memory mapping";
    case 4:
      return "Page range syntax error";
    case 5:
      return "Page range is invalid (start > end)";
    case 6:
      return "Page range exceeds page count";
    case 7:
      return "Page is already being printed";
    // Takes in 1 and any code without a text of its own, so a failure never yields the empty
    // string that stands for success.
    default:
      return "Printing failed";
  }
}

}  // namespace print_to_pdf
