#ifndef BASE_CONTAINERS_FLAT_SET_H_
#define BASE_CONTAINERS_FLAT_SET_H_

#include <functional>
#include <set>

namespace base {

// Same interface as the ordered set callers expect; storage is a tree.
template <typename Key, typename Compare = std::less<>>
using flat_set = std::set<Key, Compare>;

}  // namespace base

#endif  // BASE_CONTAINERS_FLAT_SET_H_
