#ifndef BLINK_RENDERER_CORE_HTML_IMAGE_SOURCE_SELECTION_H_
#define BLINK_RENDERER_CORE_HTML_IMAGE_SOURCE_SELECTION_H_

// Which image an <img> shows: the candidates of the first matching
// <source> of its <picture> (by media and type), else its own srcset and
// src, and among them the one whose density best fits the device pixel
// ratio (width descriptors give densities through sizes), as browsers
// choose.

#include <functional>
#include <string>
#include <vector>

namespace blink {

class HTMLImageElement;

struct ImageCandidate {
  std::string url;  // As written, not resolved.
  double density = 1;
};

// What selection needs of the page: the viewport's width in CSS pixels,
// the device pixel ratio and a media query evaluator.
struct ImageSelectionContext {
  double viewport_width = 0;
  double device_pixel_ratio = 1;
  std::function<bool(const std::string& media)> matches_media;
};

// The candidates of a srcset, with width descriptors turned into
// densities for a slot `source_size` pixels wide (`has_widths` tells
// whether any had one). Candidates with invalid descriptors are dropped.
std::vector<ImageCandidate> ParseSrcset(const std::string& srcset,
                                        double source_size,
                                        bool* has_widths = nullptr);

// The slot width a sizes attribute gives, in CSS pixels (100vw when none
// of its entries matches or parses).
double SourceSize(const std::string& sizes,
                  const ImageSelectionContext& context);

// The candidate the element shows (url empty when none).
ImageCandidate SelectImageSource(const HTMLImageElement& image,
                                 const ImageSelectionContext& context);

// Whether a <source type> names an image format we decode.
bool IsSupportedImageType(const std::string& type);

}  // namespace blink

#endif  // BLINK_RENDERER_CORE_HTML_IMAGE_SOURCE_SELECTION_H_
