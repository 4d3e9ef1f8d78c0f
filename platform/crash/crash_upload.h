#ifndef CRASH_CRASH_UPLOAD_H_
#define CRASH_CRASH_UPLOAD_H_

#include <stdint.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/http/http_post.h"

// Uploading pending dumps to the client's upload URL.
//
// Each dump is posted as multipart/form-data, one text part per
// annotation and crash key, "guid" with the installation's client id, and
// the dump itself as the file part "upload_file_minidump"; with the
// client's compression on, the whole body is sent with gzip framing
// (stored blocks: no compression library is linked here). A 2xx answer's
// body is the server's report id: the dump moves to "completed" and
// "<unix time>,<report id>,<local id>" is appended to the upload log.
//
// There is no network stack here, so only plain http to this machine
// (localhost, 127.0.0.0/8, [::1]) is spoken, over a small blocking
// HTTP/1.1 client. Any other http URL and every https URL is refused with a
// log line, and the dumps stay pending.
namespace crash_reporter {

inline constexpr char kDumpFormFieldName[] = "upload_file_minidump";

enum class UploadUrlStatus {
  kAllowed,
  kInvalid,
  kHttpsUnavailable,
  kNotLoopback,
};

using UploadTarget = net::HttpPostTarget;

// Classifies an upload URL and, when allowed, fills `target`.
UploadUrlStatus CheckUploadUrl(std::string_view url, UploadTarget* target);

struct UploadPassResult {
  enum class Outcome {
    kDone,  // Every pending dump was uploaded (or none was there).
    kNoClient,
    kNoDatabase,
    kUploadsDisabled,  // The client does not consent.
    kNoUploadUrl,
    kUrlRefused,
    kRateLimited,   // Left for later.
    kUploadFailed,  // The server failed or could not be reached.
  };
  Outcome outcome = Outcome::kDone;
  int uploaded = 0;
};

// Uploads the pending dumps of the client's database now (blocking). One
// pass at a time; a second caller waits for the first.
UploadPassResult UploadPendingReportsNow();
// Runs UploadPendingReportsNow() on a background thread; a request made
// while a pass runs makes it run once more.
void ScheduleUploadPendingReports();

// Building blocks of the request.
std::string BuildMultipartBody(
    const std::vector<std::pair<std::string, std::string>>& fields,
    std::string_view file_name,
    std::string_view file_contents,
    std::string_view boundary);
// A gzip member holding `data` in stored deflate blocks.
std::string GzipWithoutCompression(std::string_view data);

}  // namespace crash_reporter

#endif  // CRASH_CRASH_UPLOAD_H_
