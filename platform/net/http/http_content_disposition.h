#ifndef NET_HTTP_HTTP_CONTENT_DISPOSITION_H_
#define NET_HTTP_HTTP_CONTENT_DISPOSITION_H_

#include <string>
#include <string_view>

namespace net {

// A Content-Disposition header value: its type and the file name it gives.
// "filename*" (RFC 5987: charset'language'percent-encoded, UTF-8 or
// ISO-8859-1) wins over "filename"; a name that cannot be decoded counts as
// none. The name is UTF-8 and not yet fit for a file system (see
// GenerateFileName).
class HttpContentDisposition {
 public:
  enum Type { INLINE, ATTACHMENT };

  explicit HttpContentDisposition(std::string_view header);

  Type type() const { return type_; }
  bool is_attachment() const { return type_ == ATTACHMENT; }
  const std::string& filename() const { return filename_; }

 private:
  Type type_ = INLINE;
  std::string filename_;
};

}  // namespace net

#endif  // NET_HTTP_HTTP_CONTENT_DISPOSITION_H_
