#ifndef BASE_CONTAINERS_CONTAINS_H_
#define BASE_CONTAINERS_CONTAINS_H_

#include <algorithm>
#include <ranges>

namespace base {

// True if `container` holds `value`. Uses the container's own lookup when
// it has one (sets and maps: keys; strings: substrings or characters),
// otherwise a linear search.
template <typename Container, typename Value>
bool Contains(const Container& container, const Value& value) {
  if constexpr (requires { container.contains(value); }) {
    return container.contains(value);
  } else if constexpr (requires {
                         Container::npos;
                         container.find(value);
                       }) {
    return container.find(value) != Container::npos;
  } else if constexpr (requires { container.find(value) != container.end(); }) {
    return container.find(value) != container.end();
  } else {
    return std::ranges::find(container, value) != std::ranges::end(container);
  }
}

// Linear search through a projection, e.g. Contains(items, 3, &Item::id).
template <typename Container, typename Value, typename Proj>
bool Contains(const Container& container, const Value& value, Proj proj) {
  return std::ranges::find(container, value, proj) !=
         std::ranges::end(container);
}

}  // namespace base

#endif  // BASE_CONTAINERS_CONTAINS_H_
