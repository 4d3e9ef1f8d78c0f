/*
 * Makes immutable byte ranges over a shared buffer. Create allocates the buffer, while slice only
 * makes a new offset and length on the same one, so the bytes live until the last blob using them
 * goes.
 */
#include "blink/renderer/core/fileapi/blob.h"

#include <algorithm>

#include "blink/renderer/core/dom/dom_strings.h"

namespace blink {

Blob::Blob(std::shared_ptr<const std::string> data, size_t offset,
           size_t length, std::string type)
    : data_(std::move(data)),
      offset_(offset),
      length_(length),
      type_(std::move(type)) {}

scoped_refptr<Blob> Blob::Create(std::string bytes, const std::string& type) {
  // Read before the move below, which leaves `bytes` without its contents.
  size_t length = bytes.size();
  return scoped_refptr<Blob>(
      new Blob(std::make_shared<const std::string>(std::move(bytes)), 0, length,
               NormalizeType(type)));
}

std::string Blob::NormalizeType(const std::string& type) {
  for (unsigned char c : type) {
    if (c < 0x20 || c > 0x7E)
      return std::string();
  }
  return AsciiLower(type);
}

scoped_refptr<Blob> Blob::slice(
    std::optional<int64_t> start, std::optional<int64_t> end,
    const std::optional<std::string>& content_type) const {
  int64_t size = static_cast<int64_t>(length_);
  auto clamp = [size](int64_t v) {
    if (v < 0)
      return std::max<int64_t>(size + v, 0);
    return std::min(v, size);
  };
  // For 10 bytes, slice(-3) gives from 7, to 10 and span 3. slice(8, 2) gives span 0, an empty
  // blob, not an error.
  int64_t from = start ? clamp(*start) : 0;
  int64_t to = end ? clamp(*end) : size;
  int64_t span = std::max<int64_t>(to - from, 0);
  // `from` is relative to this blob, so adding offset_ makes slices of slices land correctly in
  // the shared buffer.
  return scoped_refptr<Blob>(new Blob(data_, offset_ + static_cast<size_t>(from),
                                      static_cast<size_t>(span),
                                      NormalizeType(content_type.value_or(""))));
}

}  // namespace blink
