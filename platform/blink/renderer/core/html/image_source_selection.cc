/*
 * Turns an img's srcset, sizes and src, and the sources of an enclosing picture, into one URL with
 * its density. SelectImageSource drives it: SourceSize turns sizes into a slot width, ParseSrcset
 * uses that width to express width descriptors as densities, and Choose compares the densities
 * with the device pixel ratio. The slot width must therefore be known before the srcset is parsed.
 * No state is kept between calls; what depends on the page comes in through the
 * ImageSelectionContext. Malformed input costs the candidate, entry or source it stands in, and
 * the search goes on with the next.
 */
#include "blink/renderer/core/html/image_source_selection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/strings/string_util.h"
#include "blink/renderer/core/dom/element.h"
#include "blink/renderer/core/html/html_element.h"

namespace blink {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// A number making up all of `text` (and nothing else).
bool ParseNumber(const std::string& text, double* out) {
  if (text.empty())
    return false;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it can't use, so an end short of the string's end means
  // trailing text, as in "1.5q". It also accepts "inf" and "nan" and overflows to infinity, which
  // isfinite turns away.
  if (end != text.c_str() + text.size() || !std::isfinite(value))
    return false;
  *out = value;
  return true;
}

// A sizes length: px, em, rem, vw, vh, vmin, vmax (or a bare 0).
bool ParseLength(const std::string& text,
                 const ImageSelectionContext& context,
                 double* px) {
  size_t unit = text.size();
  // Walks back over the trailing letters: "2em" splits into "2" and "em", while "nonsense" leaves
  // an empty number and fails. The cast matters because isalpha is undefined for negative char
  // values.
  while (unit > 0 && std::isalpha(static_cast<unsigned char>(text[unit - 1])))
    --unit;
  double value;
  if (!ParseNumber(text.substr(0, unit), &value) || value < 0)
    return false;
  std::string u = base::ToLowerASCII(text.substr(unit));
  // The initial font size: sizes are evaluated as media queries are.
  constexpr double kFontSize = 16;
  if (u == "px")
    *px = value;
  else if (u == "em" || u == "rem")
    *px = value * kFontSize;
  else if (u == "vw")
    *px = value * context.viewport_width / 100;
  else if (u.empty() && value == 0)
    *px = 0;
  else
    return false;
  return true;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b]))
    ++b;
  while (e > b && IsSpace(s[e - 1]))
    --e;
  return s.substr(b, e - b);
}

ImageCandidate Choose(std::vector<ImageCandidate> candidates, double dpr) {
  if (candidates.empty())
    return {};
  // Stable, so that of two equal densities the loop below meets the one added first. With 1x and
  // 2x at a ratio of 1.5 the loop returns 2x, the smallest density not below the ratio; if all
  // fall short, the densest is used.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const ImageCandidate& a, const ImageCandidate& b) {
                     return a.density < b.density;
                   });
  for (const ImageCandidate& c : candidates) {
    if (c.density >= dpr)
      return c;
  }
  return candidates.back();
}

}  // namespace

std::vector<ImageCandidate> ParseSrcset(const std::string& srcset,
                                        double source_size,
                                        bool* has_widths) {
  std::vector<ImageCandidate> out;
  if (has_widths)
    *has_widths = false;
  size_t i = 0, n = srcset.size();
  while (i < n) {
    while (i < n && (IsSpace(srcset[i]) || srcset[i] == ','))
      ++i;
    if (i >= n)
      break;
    size_t start = i;
    // The URL runs to the next white space, commas included, which keeps data: URLs whole. A comma
    // at its very end closes the candidate, which then has no descriptors and keeps density 1.
    while (i < n && !IsSpace(srcset[i]))
      ++i;
    std::string url = srcset.substr(start, i - start);
    std::vector<std::string> descriptors;
    if (!url.empty() && url.back() == ',') {
      while (!url.empty() && url.back() == ',')
        url.pop_back();
    } else {
      // Descriptors up to the next comma outside parentheses.
      std::string current;
      bool in_parens = false;
      for (; i < n; ++i) {
        char c = srcset[i];
        // Spaces and commas don't split inside parentheses, so "(a, b)" stays one descriptor. It
        // then fails on its last character and drops this candidate alone.
        if (in_parens) {
          current += c;
          if (c == ')')
            in_parens = false;
        } else if (c == ',') {
          ++i;
          break;
        } else if (IsSpace(c)) {
          if (!current.empty())
            descriptors.push_back(current);
          current.clear();
        } else {
          if (c == '(')
            in_parens = true;
          current += c;
        }
      }
      if (!current.empty())
        descriptors.push_back(current);
    }
    if (url.empty())
      continue;
    bool has_width = false, has_density = false, has_height = false;
    bool valid = true;
    double width = 0, density = 1;
    for (const std::string& d : descriptors) {
      // Only non-empty descriptors are pushed above, so back() has a character to read.
      char kind = d.back();
      std::string number = d.substr(0, d.size() - 1);
      double value;
      // A width must be a positive whole number in plain digits: 1.5w fails the floor test, and
      // 1e2w, which would pass it as 100, is turned away by the character search. A second w, or a
      // w together with an x, ends up invalid.
      if (kind == 'w' && !has_width && !has_density &&
          ParseNumber(number, &value) && value > 0 &&
          value == std::floor(value) &&
          number.find_first_of(".eE+-") == std::string::npos) {
        has_width = true;
        width = value;
      } else if (kind == 'x' && !has_width && !has_density &&
                 ParseNumber(number, &value) && value >= 0) {
        has_density = true;
        density = value;
      } else if (kind == 'h' && !has_height && !has_density &&
                 ParseNumber(number, &value) && value > 0) {
        has_height = true;  // Read, and not used, as browsers do.
      } else {
        valid = false;
      }
    }
    // This also catches "100h 2x", since the x branch doesn't look at has_height.
    if (has_height && !has_width)
      valid = false;
    if (!valid)
      continue;
    if (has_width) {
      if (has_widths)
        *has_widths = true;
      // Keeps the division below finite when the slot is zero, as with sizes="0". The negated
      // comparison takes in NaN too.
      if (!(source_size > 0))
        source_size = 1;
      // In a 400px slot, 200w becomes density 0.5 and 800w becomes 2.
      density = width / source_size;
    }
    out.push_back({url, density});
  }
  return out;
}

double SourceSize(const std::string& sizes,
                  const ImageSelectionContext& context) {
  size_t start = 0;
  while (start <= sizes.size()) {
    size_t comma = sizes.find(',', start);
    if (comma == std::string::npos)
      comma = sizes.size();
    std::string entry = Trim(sizes.substr(start, comma - start));
    // Advances before the continues below; after the last entry it lands past the end, which stops
    // the loop.
    start = comma + 1;
    if (entry.empty())
      continue;
    // Scans back to white space or a closing parenthesis, so "(min-width: 800px) 33vw" gives the
    // length "33vw" and leaves the rest as the media condition. An entry ending in ")" leaves an
    // empty length, which ParseLength refuses.
    size_t split = entry.size();
    while (split > 0 && !IsSpace(entry[split - 1]) && entry[split - 1] != ')')
      --split;
    std::string length = entry.substr(split);
    std::string media = Trim(entry.substr(0, split));
    double px;
    if (!ParseLength(length, context, &px))
      continue;
    // The first match wins, so the order of entries counts. Without an evaluator, an entry with a
    // condition never matches.
    if (media.empty() ||
        (context.matches_media && context.matches_media(media)))
      return px;
  }
  return context.viewport_width;
}

bool IsSupportedImageType(const std::string& type) {
  std::string t = base::ToLowerASCII(Trim(type.substr(0, type.find(';'))));
  static const char* const kTypes[] = {
      "image/png", "image/jpeg",   "image/jpg",
      "image/gif", "image/webp",   "image/svg+xml",
      "image/bmp", "image/x-icon", "image/vnd.microsoft.icon",
      "image/apng"};
  return std::find(std::begin(kTypes), std::end(kTypes), t) != std::end(kTypes);
}

ImageCandidate SelectImageSource(const HTMLImageElement& image,
                                 const ImageSelectionContext& context) {
  auto attribute = [](const Element& e, const char* name) {
    const std::string* value = e.FastGetAttribute(name);
    return value ? *value : std::string();
  };
  Element* parent = image.parentElement();
  if (parent && parent->HasTagName("picture")) {
    // Stops at the image: sources placed after it take no part.
    for (Node* n = parent->firstChild(); n && n != &image;
         n = n->nextSibling()) {
      if (!n->IsElementNode())
        continue;
      auto& source = static_cast<Element&>(*n);
      if (!source.HasTagName("source"))
        continue;
      std::string srcset = attribute(source, "srcset");
      if (srcset.empty())
        continue;
      std::string media = Trim(attribute(source, "media"));
      if (!media.empty() &&
          !(context.matches_media && context.matches_media(media))) {
        continue;
      }
      // A missing type is accepted, but one that is present and empty is refused.
      if (source.FastHasAttribute("type") &&
          !IsSupportedImageType(attribute(source, "type"))) {
        continue;
      }
      std::vector<ImageCandidate> candidates =
          ParseSrcset(srcset, SourceSize(attribute(source, "sizes"), context));
      // A source whose srcset yields no valid candidate doesn't end the search: later sources,
      // then the img's own attributes, still get their turn.
      if (!candidates.empty())
        return Choose(std::move(candidates), context.device_pixel_ratio);
    }
  }
  std::string srcset = attribute(image, "srcset");
  bool widths = false;
  std::vector<ImageCandidate> candidates = ParseSrcset(
      srcset, SourceSize(attribute(image, "sizes"), context), &widths);
  // The src stands for 1x unless the srcset has a 1x or width descriptors.
  std::string src = attribute(image, "src");
  // With src=a.png and srcset "b.png 2x, c.png 3x", a.png joins at 1x and is chosen at ratio 1,
  // b.png at 2 and c.png at 4.
  bool has_1x =
      std::any_of(candidates.begin(), candidates.end(),
                  [](const ImageCandidate& c) { return c.density == 1; });
  if (!src.empty() && !has_1x && !widths)
    candidates.push_back({src, 1});
  return Choose(std::move(candidates), context.device_pixel_ratio);
}

}  // namespace blink
