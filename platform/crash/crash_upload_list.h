#ifndef CRASH_CRASH_UPLOAD_LIST_H_
#define CRASH_CRASH_UPLOAD_LIST_H_

#include <stddef.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/files/file_path.h"
#include "base/time/time.h"

namespace crash_reporter {

// The reports of one installation, from two sources combined: the upload
// log (one "<unix time>,<upload id>[,<local id>...]" line per upload) and
// the dump database (pending dumps, and completed ones the log does not
// name, shown as not uploaded). Newest first.
class UploadList {
 public:
  struct UploadInfo {
    enum class State { kNotUploaded, kPending, kUploaded };

    UploadInfo();
    UploadInfo(const UploadInfo&);
    UploadInfo& operator=(const UploadInfo&);
    ~UploadInfo();

    std::string upload_id;    // Empty unless uploaded (or answered with none).
    base::Time upload_time;   // Null unless uploaded.
    std::string local_id;     // Empty when the log line names none.
    base::Time capture_time;  // Null when the dump is no longer there.
    State state = State::kUploaded;
  };

  // Either path may be empty, leaving that source out.
  UploadList(const base::FilePath& upload_log, const base::FilePath& database);
  UploadList(const UploadList&) = delete;
  UploadList& operator=(const UploadList&) = delete;
  ~UploadList();

  // Reads both sources (blocking).
  void LoadSync();
  // The first `max_count` entries of the last load.
  void GetUploads(size_t max_count, std::vector<UploadInfo>* uploads) const;

 private:
  const base::FilePath upload_log_;
  const base::FilePath database_;
  std::vector<UploadInfo> uploads_;
};

// The lines of an upload log, in file order. Lines without a time, and
// lines that name neither an upload id nor a local id, are skipped.
std::vector<UploadList::UploadInfo> ParseUploadLog(std::string_view text);

}  // namespace crash_reporter

#endif  // CRASH_CRASH_UPLOAD_LIST_H_
