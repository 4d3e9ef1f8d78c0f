#ifndef SHELL_COMMON_WORLD_IDS_H_
#define SHELL_COMMON_WORLD_IDS_H_

namespace kestrune {

// The script worlds of a frame: the page's own, and the framework's
// isolated world, where preloads run with context isolation.
inline constexpr int kMainWorldId = 0;
inline constexpr int kIsolatedWorldId = 999;

}  // namespace kestrune

#endif  // SHELL_COMMON_WORLD_IDS_H_
