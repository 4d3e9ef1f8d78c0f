/*
 * Gives the standard span local names and converts between typed data, raw bytes and text without
 * copying. The results only borrow memory: the source must outlive them, and growing or
 * reallocating a container invalidates them.
 */
#ifndef BASE_CONTAINERS_SPAN_H_
#define BASE_CONTAINERS_SPAN_H_

#include <stddef.h>
#include <stdint.h>

#include <span>
#include <string_view>
#include <type_traits>

namespace base {

inline constexpr size_t dynamic_extent = std::dynamic_extent;

template <typename T, size_t Extent = std::dynamic_extent>
using span = std::span<T, Extent>;

template <typename T>
constexpr span<T> make_span(T* data, size_t size) {
  return span<T>(data, size);
}

template <typename Container>
constexpr auto make_span(Container& container) {
  // Deduces element type and extent: an int[3] gives a span of fixed extent 3, a vector one of
  // dynamic extent.
  return std::span(container);
}

// Byte views over strings and over any contiguous range of trivially
// copyable elements, for APIs (hashing, encoding) that take raw bytes.
inline span<const uint8_t> as_byte_span(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The constraint sends anything convertible to string_view to the overload above. A literal "abc"
// thus yields 3 bytes, without the terminating null that its array of 4 contains.
template <typename Range>
requires(!std::is_convertible_v<const Range&, std::string_view>)
    span<const uint8_t> as_byte_span(const Range& range) {
  auto s = std::span(range);
  using Element = typename decltype(s)::element_type;
  static_assert(std::is_trivially_copyable_v<Element>);
  // Uses the size in bytes, not elements: three uint32_t values give 12.
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size_bytes()};
}

template <typename Range>
span<uint8_t> as_writable_byte_span(Range& range) {
  auto s = std::span(range);
  using Element = typename decltype(s)::element_type;
  // Const elements are rejected at compile time, since the cast would otherwise drop const.
  static_assert(std::is_trivially_copyable_v<Element> &&
                !std::is_const_v<Element>);
  return {reinterpret_cast<uint8_t*>(s.data()), s.size_bytes()};
}

// The length comes from the span, so embedded zero bytes are kept and no terminator is implied.
inline std::string_view as_string_view(span<const uint8_t> s) {
  return {reinterpret_cast<const char*>(s.data()), s.size()};
}

}  // namespace base

#endif  // BASE_CONTAINERS_SPAN_H_
