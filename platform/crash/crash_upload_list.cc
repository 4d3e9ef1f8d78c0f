/*
 * Builds one list of crash reports out of the upload log and the dump directories, joined on the
 * local id. LoadSync() parses the log first, then scans "completed" to fill in capture times, and
 * adds as new entries the pending dumps and the completed ones left unmatched. The result is
 * sorted once and kept in uploads_, so GetUploads() reads no files and returns nothing until
 * LoadSync() has run. A source that can't be read adds no entries and reports no error.
 */
#include "crash/crash_upload_list.h"

#include <algorithm>
#include <map>

#include "base/files/file_enumerator.h"
#include "base/files/file_util.h"
#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "crash/crash_dump.h"

namespace crash_reporter {

namespace {

using UploadInfo = UploadList::UploadInfo;

// Upload logs are small; a huge one is not ours.
constexpr size_t kMaxUploadLogSize = 4 * 1024 * 1024;

// local id -> capture time of the dumps in one database directory.
std::map<std::string, base::Time> DumpsIn(const base::FilePath& dir) {
  std::map<std::string, base::Time> dumps;
  // Not recursive: only files directly in the directory count.
  base::FileEnumerator files(dir, false, base::FileEnumerator::FILES,
                             std::string("*") + kDumpFileExtension);
  for (base::FilePath path = files.Next(); !path.empty(); path = files.Next()) {
    if (!IsRegularFileMode(files.GetInfo().stat().st_mode))
      continue;  // Not a dump, whatever its name.
    // The key must equal the log's third field for the join in LoadSync() to work: "real.dmp"
    // gives "real".
    dumps[path.BaseName().RemoveExtension().value()] =
        files.GetInfo().GetLastModifiedTime();
  }
  return dumps;
}

// An uploaded report is placed by its upload time even when its capture time is known.
base::Time SortTime(const UploadInfo& info) {
  return info.upload_time.is_null() ? info.capture_time : info.upload_time;
}

}  // namespace

UploadInfo::UploadInfo() = default;
UploadInfo::UploadInfo(const UploadInfo&) = default;
UploadInfo& UploadInfo::operator=(const UploadInfo&) = default;
UploadInfo::~UploadInfo() = default;

std::vector<UploadInfo> ParseUploadLog(std::string_view text) {
  std::vector<UploadInfo> uploads;
  for (std::string_view line : base::SplitStringPiece(
           text, "\n", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    // Empty fields are kept so that positions hold: "1700000003,,local-3" must give three fields,
    // with the local id still third.
    const std::vector<std::string_view> fields = base::SplitStringPiece(
        line, ",", base::TRIM_WHITESPACE, base::SPLIT_WANT_ALL);
    double seconds = 0;
    // The size test comes first because fields[1] is read below.
    if (fields.size() < 2 || !base::StringToDouble(fields[0], &seconds) ||
        seconds <= 0) {
      continue;
    }
    // A server may accept a report and answer with an empty id; the line
    // still records that upload when it names the dump.
    if (fields[1].empty() && (fields.size() < 3 || fields[2].empty()))
      continue;
    UploadInfo info;
    info.upload_time = base::Time::FromSecondsSinceUnixEpoch(seconds);
    info.upload_id = std::string(fields[1]);
    if (fields.size() > 2)
      info.local_id = std::string(fields[2]);
    info.state = UploadInfo::State::kUploaded;
    uploads.push_back(std::move(info));
  }
  return uploads;
}

UploadList::UploadList(const base::FilePath& upload_log,
                       const base::FilePath& database)
    : upload_log_(upload_log), database_(database) {}

UploadList::~UploadList() = default;

void UploadList::LoadSync() {
  uploads_.clear();
  std::string log_text;
  // Parsing waits for a successful read, so a log over the size limit counts as no log.
  if (!upload_log_.empty() && base::ReadRegularFileToString(
                                  upload_log_, &log_text, kMaxUploadLogSize)) {
    uploads_ = ParseUploadLog(log_text);
  }

  if (!database_.empty()) {
    std::map<std::string, base::Time> completed =
        DumpsIn(database_.Append("completed"));
    for (UploadInfo& info : uploads_) {
      auto it = completed.find(info.local_id);
      if (!info.local_id.empty() && it != completed.end()) {
        info.capture_time = it->second;
        // Erasing the match leaves in `completed` just the dumps the log doesn't name, which are
        // added below as not uploaded. A second log line with the same local id then finds no dump
        // and keeps a null capture time.
        completed.erase(it);
      }
    }
    auto add = [&](const std::map<std::string, base::Time>& dumps,
                   UploadInfo::State state) {
      for (const auto& [local_id, capture_time] : dumps) {
        UploadInfo info;
        info.local_id = local_id;
        info.capture_time = capture_time;
        info.state = state;
        uploads_.push_back(std::move(info));
      }
    };
    add(DumpsIn(database_.Append("pending")), UploadInfo::State::kPending);
    add(completed, UploadInfo::State::kNotUploaded);
  }

  // Being stable, the sort keeps entries with equal times in the order they were added: log lines,
  // then pending, then completed.
  std::stable_sort(uploads_.begin(), uploads_.end(),
                   [](const UploadInfo& a, const UploadInfo& b) {
                     return SortTime(a) > SortTime(b);
                   });
}

void UploadList::GetUploads(size_t max_count,
                            std::vector<UploadInfo>* uploads) const {
  // The clamp keeps the end iterator within uploads_ when more entries are asked for than exist.
  const size_t count = std::min(max_count, uploads_.size());
  uploads->assign(uploads_.begin(), uploads_.begin() + count);
}

}  // namespace crash_reporter
