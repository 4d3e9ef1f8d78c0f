/*
 * Decides whether a navigation's response is shown or saved. The status is checked first, then a
 * Content-Disposition header, and last the MIME type, so an attachment is saved even when its type
 * could be shown.
 */
#include "content/browser/download/download_utils.h"

#include "base/strings/string_util.h"
#include "net/http/http_content_disposition.h"

namespace content {

bool CanShowMimeType(const std::string& mime_type) {
  const std::string type = base::ToLowerASCII(
      base::TrimWhitespaceASCII(mime_type, base::TRIM_ALL));
  // With no type given there is no ground for a download, so the response goes to the page.
  if (type.empty()) return true;
  if (base::StartsWith(type, "text/") || base::StartsWith(type, "image/"))
    return true;
  if (base::EndsWith(type, "+xml") || base::EndsWith(type, "+json"))
    return true;
  static const char* const kShown[] = {
      "application/xhtml+xml", "application/json", "application/javascript",
      "application/ecmascript", "application/x-javascript", "application/xml",
  };
  for (const char* shown : kShown) {
    if (type == shown) return true;
  }
  return false;
}

bool IsDownloadResponse(const network::mojom::URLResponseHead& head) {
  // Only a successful answer has a body to save; errors are shown.
  if (head.http_status_code != 0 &&
      (head.http_status_code < 200 || head.http_status_code >= 300 ||
       head.http_status_code == 204 || head.http_status_code == 205)) {
    // 204 and 205 are successes that carry no body. Status 0, a response without an HTTP status,
    // passes this check and is judged by header and type.
    return false;
  }
  if (IsAttachmentResponse(head)) return true;
  return !CanShowMimeType(head.mime_type);
}

bool IsAttachmentResponse(const network::mojom::URLResponseHead& head) {
  if (head.headers) {
    // Header names may repeat; one attachment value among them is enough.
    for (const auto& header : *head.headers) {
      if (base::EqualsCaseInsensitiveASCII(header->name,
                                           "Content-Disposition") &&
          net::HttpContentDisposition(header->value).is_attachment()) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace content
