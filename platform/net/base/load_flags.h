#ifndef NET_BASE_LOAD_FLAGS_H_
#define NET_BASE_LOAD_FLAGS_H_

namespace net {

// What a request asks of the HTTP cache (URLRequest::load_flags).
enum LoadFlags {
  LOAD_NORMAL = 0,
  // Stored responses are checked with the server first.
  LOAD_VALIDATE_CACHE = 1 << 0,
  // The network answers, without validators; what it answers is stored.
  LOAD_BYPASS_CACHE = 1 << 1,
  // A stored response is used however old it is.
  LOAD_SKIP_CACHE_VALIDATION = 1 << 2,
  // Only what is stored: no network at all.
  LOAD_ONLY_FROM_CACHE = 1 << 3,
  // The cache is neither read nor written.
  LOAD_DISABLE_CACHE = 1 << 4,
};

// Every flag a request may carry; a renderer's others are dropped.
inline constexpr int kLoadFlagsKnown = LOAD_VALIDATE_CACHE | LOAD_BYPASS_CACHE |
                                       LOAD_SKIP_CACHE_VALIDATION | LOAD_ONLY_FROM_CACHE |
                                       LOAD_DISABLE_CACHE;

}  // namespace net

#endif  // NET_BASE_LOAD_FLAGS_H_
