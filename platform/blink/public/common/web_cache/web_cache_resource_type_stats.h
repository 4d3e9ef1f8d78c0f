#ifndef BLINK_PUBLIC_COMMON_WEB_CACHE_WEB_CACHE_RESOURCE_TYPE_STATS_H_
#define BLINK_PUBLIC_COMMON_WEB_CACHE_WEB_CACHE_RESOURCE_TYPE_STATS_H_

#include <stdint.h>

namespace blink {

// The memory cache's use by one kind of resource.
struct WebCacheResourceTypeStat {
  uint64_t count = 0;
  // Bytes as fetched, of those in use by a document, and as decoded.
  uint64_t size = 0;
  uint64_t live_size = 0;
  uint64_t decoded_size = 0;
  // Bytes given back under memory pressure, and those that could be.
  uint64_t purged_size = 0;
  uint64_t purgeable_size = 0;
};

struct WebCacheResourceTypeStats {
  WebCacheResourceTypeStat images;
  WebCacheResourceTypeStat css_style_sheets;
  WebCacheResourceTypeStat scripts;
  WebCacheResourceTypeStat xsl_style_sheets;
  WebCacheResourceTypeStat fonts;
  WebCacheResourceTypeStat other;
};

}  // namespace blink

#endif  // BLINK_PUBLIC_COMMON_WEB_CACHE_WEB_CACHE_RESOURCE_TYPE_STATS_H_
