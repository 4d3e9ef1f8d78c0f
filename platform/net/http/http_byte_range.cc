/*
 * Represents one byte range in three forms and resolves it once against a body size, rewriting the
 * positions in place.
 */
#include "net/http/http_byte_range.h"

#include <algorithm>

namespace net {

// static
HttpByteRange HttpByteRange::Bounded(int64_t first, int64_t last) {
  HttpByteRange range;
  range.first_byte_position_ = first;
  range.last_byte_position_ = last;
  return range;
}

// static
HttpByteRange HttpByteRange::RightUnbounded(int64_t first) {
  HttpByteRange range;
  range.first_byte_position_ = first;
  return range;
}

// static
HttpByteRange HttpByteRange::Suffix(int64_t suffix_length) {
  HttpByteRange range;
  range.suffix_length_ = suffix_length;
  return range;
}

bool HttpByteRange::IsValid() const {
  if (IsSuffixByteRange())
    return suffix_length_ > 0;
  return first_byte_position_ >= 0 &&
         (last_byte_position_ == kPositionNotSpecified ||
          last_byte_position_ >= first_byte_position_);
}

bool HttpByteRange::ComputeBounds(int64_t size) {
  if (size < 0 || has_computed_bounds_)
    return false;
  // Set before the validity check, so an invalid range also uses up its one computation; a
  // negative size does not.
  has_computed_bounds_ = true;
  if (!IsValid())
    return false;
  if (IsSuffixByteRange()) {
    if (size == 0)
      return false;
    // For 1000 bytes, a suffix of 300 gives 700-999, and a suffix of 5000 is cut to the whole
    // body, 0-999.
    first_byte_position_ = size - std::min(size, suffix_length_);
    last_byte_position_ = size - 1;
    return true;
  }
  if (last_byte_position_ == kPositionNotSpecified ||
      last_byte_position_ >= size) {
    last_byte_position_ = size - 1;
  }
  // With size 0 the last position becomes -1, and this comparison fails for any valid first
  // position.
  return first_byte_position_ < size;
}

}  // namespace net
