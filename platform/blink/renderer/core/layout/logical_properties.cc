/*
 * Rewrites flow-relative declarations with constant tables that pair each such name with its
 * physical counterpart. Names that map one to one go through PhysicalLonghand, which leaves the
 * value to its caller. Names that set several sides go through PhysicalShorthand, which also reads
 * the value and appends finished declarations to the caller's string. Neither function keeps any
 * state, and the null or false they return for an unlisted name lets a caller try one and then the
 * other.
 */
#include "blink/renderer/core/layout/logical_properties.h"

#include <vector>

#include "blink/renderer/core/layout/css_values.h"

namespace blink {

namespace {

// One name stands for one name and the value goes over unchanged, so names that are themselves
// shorthands, such as border-inline-start, can be listed here too.
struct Longhand {
  const char* logical;
  const char* physical;
};

constexpr Longhand kLonghands[] = {
    {"margin-inline-start", "margin-left"},
    {"margin-inline-end", "margin-right"},
    {"margin-block-start", "margin-top"},
    {"margin-block-end", "margin-bottom"},
    {"padding-inline-start", "padding-left"},
    {"padding-inline-end", "padding-right"},
    {"padding-block-start", "padding-top"},
    {"padding-block-end", "padding-bottom"},
    {"inset-inline-start", "left"},
    {"inset-inline-end", "right"},
    {"inset-block-start", "top"},
    {"inset-block-end", "bottom"},
    {"border-inline-start", "border-left"},
    {"border-inline-end", "border-right"},
    {"border-block-start", "border-top"},
    {"border-block-end", "border-bottom"},
    {"border-inline-start-width", "border-left-width"},
    {"border-inline-end-width", "border-right-width"},
    {"border-block-start-width", "border-top-width"},
    {"border-block-end-width", "border-bottom-width"},
    {"border-inline-start-style", "border-left-style"},
    {"border-inline-end-style", "border-right-style"},
    {"border-block-start-style", "border-top-style"},
    {"border-block-end-style", "border-bottom-style"},
    {"border-inline-start-color", "border-left-color"},
    {"border-inline-end-color", "border-right-color"},
    {"border-block-start-color", "border-top-color"},
    {"border-block-end-color", "border-bottom-color"},
    {"border-start-start-radius", "border-top-left-radius"},
    {"border-start-end-radius", "border-top-right-radius"},
    {"border-end-start-radius", "border-bottom-left-radius"},
    {"border-end-end-radius", "border-bottom-right-radius"},
    {"inline-size", "width"},
    {"block-size", "height"},
    {"min-inline-size", "min-width"},
    {"max-inline-size", "max-width"},
    {"min-block-size", "min-height"},
    {"max-block-size", "max-height"},
    // The older prefixed names of the same.
    {"-webkit-margin-start", "margin-left"},
    {"-webkit-margin-end", "margin-right"},
    {"-webkit-margin-before", "margin-top"},
    {"-webkit-margin-after", "margin-bottom"},
    {"-webkit-padding-start", "padding-left"},
    {"-webkit-padding-end", "padding-right"},
    {"-webkit-padding-before", "padding-top"},
    {"-webkit-padding-after", "padding-bottom"},
};

// Two-value shorthands: the first value is the start side, the second
// (or the first again) the end side.
struct Pair {
  const char* logical;
  const char* start;
  const char* end;
};

constexpr Pair kPairs[] = {
    {"margin-inline", "margin-left", "margin-right"},
    {"margin-block", "margin-top", "margin-bottom"},
    {"padding-inline", "padding-left", "padding-right"},
    {"padding-block", "padding-top", "padding-bottom"},
    {"inset-inline", "left", "right"},
    {"inset-block", "top", "bottom"},
};

// Shorthands whose one value goes to both sides.
constexpr Pair kBoth[] = {
    {"border-inline", "border-left", "border-right"},
    {"border-block", "border-top", "border-bottom"},
};

}  // namespace

const char* PhysicalLonghand(std::string_view property) {
  // The match is exact and case-sensitive. The result points at a string literal, so it stays
  // valid for the whole run and nobody frees it.
  for (const Longhand& l : kLonghands) {
    if (property == l.logical) return l.physical;
  }
  return nullptr;
}

// Appends to `out` and keeps what is already there, so several calls can build one declaration
// list. The false returns all come before the first append and leave `out` as it was.
bool PhysicalShorthand(std::string_view property, std::string_view value,
                       std::string* out) {
  // !important stays with each longhand.
  std::string_view text = value;
  std::string_view important;
  // "1px !important" becomes "1px " and "!important". Left in place, the flag would be split off
  // at the space below and taken for the value of the end side.
  if (size_t bang = text.rfind('!'); bang != std::string_view::npos) {
    important = text.substr(bang);
    text = text.substr(0, bang);
  }
  auto declare = [&](const char* name, std::string_view v) {
    if (!out->empty()) out->push_back(';');
    out->append(name);
    out->push_back(':');
    out->append(v);
    if (!important.empty()) {
      out->push_back(' ');
      out->append(important);
    }
  };
  // These are matched before the value is split at spaces, because a border value such as "1px
  // solid red" contains spaces and has to reach both sides whole.
  for (const Pair& p : kBoth) {
    if (property != p.logical) continue;
    declare(p.start, text);
    declare(p.end, text);
    return true;
  }
  std::vector<std::string_view> parts = SplitCssTopLevel(text, ' ');
  if (property == "inset") {
    if (parts.empty() || parts.size() > 4) return false;
    // top, right, bottom, left as the margin shorthand takes them.
    std::string_view top = parts[0];
    // Each missing value copies an earlier one: "1px 2px" gives top 1px, right 2px, bottom 1px and
    // left 2px. Since left copies right, right has to be settled first.
    std::string_view right = parts.size() > 1 ? parts[1] : top;
    std::string_view bottom = parts.size() > 2 ? parts[2] : top;
    std::string_view left = parts.size() > 3 ? parts[3] : right;
    declare("top", top);
    declare("right", right);
    declare("bottom", bottom);
    declare("left", left);
    return true;
  }
  for (const Pair& p : kPairs) {
    if (property != p.logical) continue;
    // No value, or more than two, makes no pair, so the property is refused before anything is
    // appended.
    if (parts.empty() || parts.size() > 2) return false;
    declare(p.start, parts[0]);
    declare(p.end, parts.size() > 1 ? parts[1] : parts[0]);
    return true;
  }
  return false;
}

}  // namespace blink
