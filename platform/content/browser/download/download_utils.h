#ifndef CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_UTILS_H_
#define CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_UTILS_H_

#include <string>

#include "services/network/public/mojom/url_loader.mojom.h"

namespace content {

// Whether a page shows documents of this MIME type itself (HTML, text,
// images, script and data formats).
bool CanShowMimeType(const std::string& mime_type);
// A navigation's response becomes a download: the server says it is an
// attachment, or the page cannot show its type.
bool IsDownloadResponse(const network::mojom::URLResponseHead& head);
// The server asks for the response to be saved, not shown.
bool IsAttachmentResponse(const network::mojom::URLResponseHead& head);

}  // namespace content

#endif  // CONTENT_BROWSER_DOWNLOAD_DOWNLOAD_UTILS_H_
