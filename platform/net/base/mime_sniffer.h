#ifndef NET_BASE_MIME_SNIFFER_H_
#define NET_BASE_MIME_SNIFFER_H_

#include <stddef.h>

#include <string>
#include <string_view>

#include "url/gurl.h"

namespace net {

// How many leading bytes the sniffer looks at, at most.
inline constexpr size_t kMaxBytesToSniff = 1024;

enum class ForceSniffFileUrlsForHtml { kDisabled, kEnabled };

// The MIME type that the first bytes of a body suggest, for a body whose
// own type (`type_hint`, possibly empty) is missing or unreliable: images,
// PDF, PostScript, archives, audio and video by their signatures, XML by its
// declaration, HTML by its first tag (not for file: URLs unless asked, as a
// local file is never taken for a page by its bytes), and otherwise plain
// text or, with bytes no text has, "application/octet-stream". True when
// the answer is final; false when more bytes could change it (fewer than
// kMaxBytesToSniff were given), `result` being the best answer meanwhile.
bool SniffMimeType(std::string_view content,
                   const GURL& url,
                   const std::string& type_hint,
                   ForceSniffFileUrlsForHtml force_sniff_file_url_for_html,
                   std::string* result);

}  // namespace net

#endif  // NET_BASE_MIME_SNIFFER_H_
