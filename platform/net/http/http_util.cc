/*
 * Parses the value of a Range header into byte ranges. ParseRangeHeader checks the unit, splits
 * the list at commas and sorts each part into one of three range forms by which side of the dash
 * is empty; the helpers trim blanks and read the numbers.
 */
#include "net/http/http_util.h"

#include <stdint.h>

#include <optional>

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_util.h"

namespace net {

namespace {

// Strips spaces and tabs only. The result is a view into the caller's text, which must outlive it.
std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// A position: digits only (no sign, no spaces inside).
std::optional<int64_t> ParsePosition(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  // StringToInt64 accepts a leading minus, so the digits are checked first. A number too large for
  // 64 bits then fails in the conversion.
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
  }
  int64_t value = 0;
  if (!base::StringToInt64(text, &value))
    return std::nullopt;
  return value;
}

}  // namespace

// static
bool HttpUtil::ParseRangeHeader(std::string_view header,
                                std::vector<HttpByteRange>* ranges) {
  // Cleared up front, but a failure later in the list leaves the parts read before it in place, so
  // the result counts only on true.
  ranges->clear();
  const size_t equals = header.find('=');
  if (equals == std::string_view::npos ||
      !base::EqualsCaseInsensitiveASCII(TrimSpaces(header.substr(0, equals)),
                                        "bytes")) {
    return false;
  }
  std::string_view list = header.substr(equals + 1);
  for (;;) {
    const size_t comma = list.find(',');
    const std::string_view part = TrimSpaces(list.substr(0, comma));
    const size_t dash = part.find('-');
    if (dash == std::string_view::npos)
      return false;
    const std::string_view first = TrimSpaces(part.substr(0, dash));
    const std::string_view last = TrimSpaces(part.substr(dash + 1));
    // "-5" has its dash at 0 and becomes Suffix(5), "20-" becomes RightUnbounded(20) and "0-9"
    // Bounded(0, 9). A lone "-" fails because the suffix is empty.
    if (first.empty()) {
      std::optional<int64_t> suffix = ParsePosition(last);
      if (!suffix)
        return false;
      ranges->push_back(HttpByteRange::Suffix(*suffix));
    } else {
      std::optional<int64_t> first_position = ParsePosition(first);
      if (!first_position)
        return false;
      if (last.empty()) {
        ranges->push_back(HttpByteRange::RightUnbounded(*first_position));
      } else {
        std::optional<int64_t> last_position = ParsePosition(last);
        if (!last_position)
          return false;
        ranges->push_back(
            HttpByteRange::Bounded(*first_position, *last_position));
      }
    }
    if (comma == std::string_view::npos)
      break;
    // After a trailing comma the rest is empty, and the next pass fails for lack of a dash.
    list = list.substr(comma + 1);
  }
  return !ranges->empty();
}

}  // namespace net
