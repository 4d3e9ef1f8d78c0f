#ifndef BASE_CONTAINERS_FLAT_MAP_H_
#define BASE_CONTAINERS_FLAT_MAP_H_

#include <functional>
#include <map>

namespace base {

// Same interface as the ordered map callers expect; storage is a tree, not a
// sorted vector, which only matters for performance.
template <typename Key, typename Mapped, typename Compare = std::less<>>
using flat_map = std::map<Key, Mapped, Compare>;

}  // namespace base

#endif  // BASE_CONTAINERS_FLAT_MAP_H_
