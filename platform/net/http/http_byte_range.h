#ifndef NET_HTTP_HTTP_BYTE_RANGE_H_
#define NET_HTTP_HTTP_BYTE_RANGE_H_

#include <stdint.h>

namespace net {

// One range of a "Range: bytes=..." header: first-last, first- (to the
// end), or -suffix (the last bytes).
class HttpByteRange {
 public:
  static constexpr int64_t kPositionNotSpecified = -1;

  HttpByteRange() = default;
  static HttpByteRange Bounded(int64_t first, int64_t last);
  static HttpByteRange RightUnbounded(int64_t first);
  static HttpByteRange Suffix(int64_t suffix_length);

  int64_t first_byte_position() const { return first_byte_position_; }
  int64_t last_byte_position() const { return last_byte_position_; }
  int64_t suffix_length() const { return suffix_length_; }
  void set_first_byte_position(int64_t value) { first_byte_position_ = value; }
  void set_last_byte_position(int64_t value) { last_byte_position_ = value; }
  void set_suffix_length(int64_t value) { suffix_length_ = value; }

  bool IsSuffixByteRange() const {
    return suffix_length_ != kPositionNotSpecified;
  }
  bool HasFirstBytePosition() const {
    return first_byte_position_ != kPositionNotSpecified;
  }
  bool HasLastBytePosition() const {
    return last_byte_position_ != kPositionNotSpecified;
  }
  bool IsValid() const;

  // Turns the range into absolute first and last positions for a body of
  // `size` bytes, the last one capped at the end. False (once computed, any
  // later call too) for an invalid range, a size below 0, or a range that
  // starts at or beyond the end.
  bool ComputeBounds(int64_t size);

 private:
  int64_t first_byte_position_ = kPositionNotSpecified;
  int64_t last_byte_position_ = kPositionNotSpecified;
  int64_t suffix_length_ = kPositionNotSpecified;
  bool has_computed_bounds_ = false;
};

}  // namespace net

#endif  // NET_HTTP_HTTP_BYTE_RANGE_H_
